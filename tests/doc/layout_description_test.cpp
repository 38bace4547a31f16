// The layout-description reader: its line rules, a whole description read
// into the permanent lists and page values, the format errors it raises,
// and mutated and truncated descriptions that must end in clean errors.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/state_vars.h"
#include "core/streams.h"
#include "doc/doc_model.h"
#include "doc/doc_services.h"
#include "doc/fa_pools.h"
#include "doc/fuzzy_average.h"
#include "doc/layout_description.h"
#include "doc/para_descriptors.h"
#include "doc/plyx_input.h"
#include "doc/tab_relations.h"
#include "tests/doc/doc_fixture.h"

namespace {

using tvk::FaLine;

// A complete description: two fonts, spacing and edge descriptors, a
// paragraph descriptor, a tab layout of two stops, a relation and page values.
const char kDescription[] =
    "# layout of a two-column report\r\n"
    "VERSION=FA.11.0\n"
    "END\n"
    "font\n"
    "id=3\nname=Report "
    "Serif\nstyle=2\ncolw=2100\nlineht=45\nhtbigwod=700\nhtsmwd=480\npitch=65532\nptsize=11\n"
    "endfont\n"
    "permfztype=0\n"
    "permfz\nid=1\nfztype=0\ncount=4\nfont=3\nmn=40\nmx=44\nu=0\nxavg=168\nendpermfz\n"
    "endpermfztype\n"
    "permfztype=2\n"
    "permfz\nid=1\nfztype=2\ncount=2\nfont=3\nmn=300\nmx=310\nxavg=610\nendpermfz\n"
    "endpermfztype\n"
    "permfztype=7\n"
    "permfz\nid=1\nfztype=7\nmn=300\nmx=300\nu=1\nendpermfz\n"
    "permfz\nid=2\nfztype=7\nmn=1500\nmx=1510\nu=2\nendpermfz\n"
    "endpermfztype\n"
    "ppd\nppdfz=1 1 0 0 0 0\ninst=5\nprimfont=3\nmnspbelow=60\ncompid=4\ntype=1\njrule=1\nendppd\n"
    "tpd\ninst=2\nivspfz=1\nprimfont=3\ncompid=9\n"
    "tabstop\nts=1\ntstype=1\ntsmxtancur=1\ntsmxtacur=2\ndtsmxccncur=3\ndtsmxcccur=4\ndtsmxrtncur=5\n"
    "dtsmxrtcur=6\nmaxnextcol=1\nmaxbetweenncur=7 8\nmaxbetweencur=9 10\n"
    "tabstop\nts=2\ntstype=2\nleader=46 46\ntsmxtancur=0\ntsmxtacur=0\ndtsmxccncur=0\ndtsmxcccur=0\n"
    "dtsmxrtncur=0\ndtsmxrtcur=0\nmaxnextcol=0\nmaxbetweenncur=11\nmaxbetweencur=12\n"
    "lfcol=300 1400\nrtcol=1300 2000\n"
    "endtpd\n"
    "relation\nntpds=2\nreltpd=9 77\nncols=2\nlfedge=300 1400\nrtedge=1300 2000\nnote=ignored\nendrelation\n"
    "cfz_bpvsp=0 1\nbi_lmarg=2 1\npgwd=2550\npght=3300\nbi=1\ncfont=3\n"
    "end\n"
    "font\nid=4\nendfont\n";

// Both helpers put a memory stream behind the model's input, run the reader and take the stream
// away again. Read goes through a whole model reset, so a test sees only what its latest
// description left; Lines calls the line functions directly and builds no records.
class LayoutDescription : public doctest::DocTest {
 protected:
  // Reads text as a layout description; the fatal error it raised, or 0.
  int Read(const std::string& text) {
    // The return line tests the fatal flag, so the flag and the error number are cleared first;
    // otherwise an error raised by an earlier Read would be reported again for this text.
    tvk::StateVarSet(tvk::kStateWordVar, -static_cast<int32_t>(tvk::kStFatal));
    tvk::StateVarSet(tvk::kStateFatalError, 0);
    tvk::MemoryStream in;
    // The stream reads from these bytes, so they must not change until the reset below has
    // returned.
    bytes_.assign(text.begin(), text.end());
    in.Setup(bytes_.data(), bytes_.size(), bytes_.size(), 0);
    tvk::PlyxInputSet(&in.Callbacks());
    // The reset with 1 is what reads the description, so the input has to be set before it. With
    // 0, as in TearDown, the model is only emptied.
    tvk::DocModelReset(1);
    // The stream is a local, and its callbacks must not stay registered after it is gone.
    tvk::PlyxInputSet(nullptr);
    return (tvk::StateWord() & tvk::kStFatal) ? tvk::StateVarGet(tvk::kStateFatalError) : 0;
  }

  // The lines the raw reader or the line skipper gives for text.
  std::vector<std::string> Lines(const std::string& text, bool skipping) {
    tvk::MemoryStream in;
    bytes_.assign(text.begin(), text.end());
    in.Setup(bytes_.data(), bytes_.size(), bytes_.size(), 0);
    tvk::PlyxInputSet(&in.Callbacks());
    // The line reader keeps state between calls, so it is started afresh for each text.
    tvk::FaLineReaderReset();
    std::vector<std::string> lines;
    while (const char* l = skipping ? tvk::FaNextLine() : tvk::FaReadRawLine()) lines.emplace_back(l);
    tvk::PlyxInputSet(nullptr);
    return lines;
  }

  void TearDown() override {
    // The model is emptied while the base fixture is still up, so no records of a description
    // reach the next test.
    tvk::DocModelReset(0);
    DocTest::TearDown();
  }

  // A member rather than a local, so the bytes outlive the stream that reads them.
  std::vector<uint8_t> bytes_;
};

TEST_F(LayoutDescription, LinesEndAtLineFeedsKeepThreeHundredBytesAndSkipCommentsAndBlanks) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(this->Lines("a\r\nb\n\nc", false), (Lines{"a", "b", ""})) << "a last line without LF is dropped";
  // The byte at which a long line is cut is lost: of 305, 300 make the first line, one is dropped
  // and four make the next.
  EXPECT_EQ(this->Lines(std::string(305, 'x') + "\nz\n", false), (Lines{std::string(300, 'x'), "xxxx", "z"}));
  // With exactly 300 bytes the byte at the cut is the line feed itself, so nothing is lost and no
  // empty line follows.
  EXPECT_EQ(this->Lines(std::string(300, 'y') + "\n", false), (Lines{std::string(300, 'y')}));
  EXPECT_EQ(this->Lines("#c\n   \n\t\nk=1\n", true), (Lines{"\t", "k=1"})) << "a tab is not blank";
  EXPECT_TRUE(this->Lines("", true).empty());
}

TEST_F(LayoutDescription, AKeyTakesIntegersUntilATokenThatIsNone) {
  struct Case {
    const char* line;
    const char* key;
    std::vector<int64_t> values;
  };
  // Numbers and keys hold at most 15 characters. The 15-digit number is taken, the 16-digit one
  // ends the list, and a minus sign counts as a character. A longer key is cut to 15 and its
  // values are not read, while "sixteencharskey" has just 15 and keeps both values.
  const Case cases[] = {
      {"  \tlfcol=10 -20\t30", "lfcol", {10, -20, 30}},
      {"ncols=1 2x 3", "ncols", {1}},
      {"ncols=1 - 3", "ncols", {1}},
      {"ncols=123456789012345 1", "ncols", {123456789012345, 1}},
      {"ncols=1234567890123456 1", "ncols", {}},
      {"ncols=-12345678901234", "ncols", {-12345678901234}},
      {"endfont", "endfont", {}},
      {"averyveryverylongkey=1", "averyveryverylo", {}},
      {"sixteencharskey=1 2", "sixteencharskey", {1, 2}},
  };
  for (const Case& c : cases) {
    FaLine l;
    tvk::FaParseLine(c.line, &l);
    EXPECT_STREQ(l.key, c.key) << c.line;
    EXPECT_EQ(std::vector<int64_t>(l.values, l.values + l.count), c.values) << c.line;
  }
  FaLine many;
  std::string line = "x=";
  // Sixty numbers are more than a line holds; the surplus is dropped and the count stops at the
  // limit.
  for (int i = 0; i < 60; ++i) line += std::to_string(i) + " ";
  tvk::FaParseLine(line.c_str(), &many);
  EXPECT_EQ(many.count, tvk::kFaValuesMax);
  FaLine name;
  // A name is kept as text, with its double space and second equals sign, and counts as one value.
  tvk::FaParseLine("name=A  Face = 2", &name);
  EXPECT_EQ(name.count, 1);
  EXPECT_STREQ(name.text, "A  Face = 2");
}

TEST_F(LayoutDescription, ADescriptionFillsFontsDescriptorsLayoutsRelationsAndPageValues) {
  ASSERT_EQ(Read(kDescription), 0);
  const tvk::DocFont& f = tvk::DocFontTable()[3];
  EXPECT_STREQ(f.name, "Report Serif");
  // No key sets this flag; it marks a font that a section has defined, which is why font 4 still
  // has 0.
  EXPECT_EQ(f.flags, 1);
  EXPECT_EQ(f.style, 2);
  EXPECT_EQ(f.pitch, 2100);
  EXPECT_EQ(f.lineHeight, 45);
  EXPECT_EQ(f.metric[1], 700);
  EXPECT_EQ(f.metric[2], 480);
  // The keys and fields cross over here: "colw" fills the pitch field, while the key "pitch" fills
  // the spacing.
  EXPECT_EQ(f.spacing, 65532);
  EXPECT_EQ(f.pointSize, 11);
  EXPECT_EQ(tvk::DocFontTable()[4].flags, 0) << "lines after \"end\" are not read";

  const tvk::FzDesc* spacing = tvk::FzGet(0, 1);
  ASSERT_NE(spacing, nullptr);
  EXPECT_EQ(spacing->count, 4u);
  EXPECT_EQ(spacing->mn, 40);
  EXPECT_EQ(spacing->mx, 44);
  // The sample holds a sum here, not a mean: 168 over a count of 4 is 42, within 40 to 44.
  EXPECT_EQ(spacing->xavg, 168u);
  EXPECT_EQ(tvk::FzGet(7, 2)->mn, 1500);

  const tvk::Ppd* ppd = tvk::PpdPermanentHead();
  ASSERT_NE(ppd, nullptr);
  EXPECT_EQ(ppd->slot[0], spacing);
  // The descriptor was written under type 2, but types 1 to 3 share one list, so asking for type 1
  // finds it. Id 0 leaves a slot empty.
  EXPECT_EQ(ppd->slot[1], tvk::FzGet(1, 1));
  EXPECT_EQ(ppd->slot[2], nullptr);
  EXPECT_EQ(ppd->inst, 5);
  EXPECT_EQ(ppd->compid, 4);
  EXPECT_EQ(ppd->mnspbelow, 60);
  EXPECT_EQ(ppd->jrule, tvk::kJruleJustified);

  const tvk::Tpd* tpd = tvk::TpdFindByCompid(9);
  ASSERT_NE(tpd, nullptr);
  EXPECT_EQ(tpd->count, 2);
  EXPECT_EQ(tpd->ivspfz, spacing);
  EXPECT_EQ(spacing->permanentUsers, 2) << "the paragraph's slot and the layout's spacing";
  const tvk::TpdCol& first = *tpd->stops[0];
  EXPECT_EQ(first.ts, tvk::FzGet(7, 1));
  // The first stop has no leader line, which reads as 0; the second gives 46, the code of a full
  // stop.
  EXPECT_EQ(first.leader[0], 0);
  EXPECT_EQ(first.dtsmxrtcur, 6);
  // A stop takes one value more than its maxnextcol, so 1 means two values here, and -1 marks the
  // entry after them.
  EXPECT_EQ((std::vector<int>{first.maxbetweenncur[0], first.maxbetweenncur[1], first.maxbetweenncur[2]}),
            (std::vector<int>{7, 8, -1}));
  EXPECT_EQ(first.maxbetweencur[1], 10);
  EXPECT_EQ(tpd->stops[1]->leader[0], '.');
  EXPECT_EQ(tpd->stops[1]->tstype, 2);
  // The edge lists follow the stops and are dealt out one value a stop: 300 and 1400 on the left,
  // 1300 and 2000 on the right.
  EXPECT_EQ(tpd->stops[1]->lfcol, 1400);
  EXPECT_EQ(first.rtcol, 1300);

  const tvk::Relation* rel = tvk::RelationDocumentHead();
  ASSERT_NE(rel, nullptr);
  // The count stays at 2 although the second id resolves to null, so code walking the layouts must
  // expect null entries. The unknown "note" line is passed over inside a relation, while in the
  // body an unknown line is an error.
  EXPECT_EQ(rel->ntpds, 2);
  EXPECT_EQ(rel->reltpd[0], tpd);
  EXPECT_EQ(rel->reltpd[1], nullptr) << "an id naming no layout";
  EXPECT_EQ(rel->ncols, 2);
  EXPECT_EQ(rel->rtedge[1], 2000);

  const tvk::FaStatics& s = tvk::FaPageStatics();
  // The page value names its descriptor by type and id: "0 1" is the first of type 0.
  EXPECT_EQ(s.cfzBpvsp, spacing);
  EXPECT_EQ(s.biLmarg, tvk::FzGet(2, 1));
  EXPECT_EQ(s.pgwd, 2550);
  EXPECT_EQ(s.pght, 3300);
  EXPECT_EQ(s.bi, 1);
  EXPECT_EQ(s.cfont, 3);

  // A reset frees what the description made.
  tvk::DocModelReset(0);
  EXPECT_EQ(tvk::PpdPermanentHead(), nullptr);
  EXPECT_EQ(tvk::TpdFindByCompid(9), nullptr);
  EXPECT_EQ(tvk::RelationDocumentHead(), nullptr);
  EXPECT_EQ(tvk::FzListLength(0), 0);
}

TEST_F(LayoutDescription, TypesOneToThreeCountTheirIdsTogether) {
  const std::string head = "VERSION=FA.11.0\nEND\n";
  // The type 3 descriptor needs id 2 because the type 1 descriptor already took id 1 in the shared
  // list. Starting again at 1, as the second text does, is a format error.
  EXPECT_EQ(Read(head + "permfztype=1\npermfz\nid=1\nendpermfz\nendpermfztype\n"
                        "permfztype=3\npermfz\nid=2\nendpermfz\nendpermfztype\n"),
            0);
  EXPECT_EQ(tvk::FzListLength(2), 2);
  EXPECT_EQ(Read(head + "permfztype=1\npermfz\nid=1\nendpermfz\nendpermfztype\n"
                        "permfztype=2\npermfz\nid=1\nendpermfz\nendpermfztype\n"),
            tvk::kFaFormatError);
  // The first descriptor stays and the refused one is not added; the two from the earlier Read
  // went with the reset.
  EXPECT_EQ(tvk::FzListLength(2), 1);
}

TEST_F(LayoutDescription, FormatErrorsAreRaisedAndKeepWhatWasRead) {
  const std::string head = "VERSION=FA.11.0\nEND\n";
  // The cases build on these two pieces, each adding lines up to the one that should fail. The
  // order matters: a leader may come only before the measures.
  const std::string stop = "tabstop\nts=0\ntstype=1\n";
  const std::string measures =
      "tsmxtancur=0\ntsmxtacur=0\ndtsmxccncur=0\ndtsmxcccur=0\ndtsmxrtncur=0\ndtsmxrtcur=0\n";
  struct Case {
    std::string text;
    int error;
    const char* why;
  };
  // Counts are checked against the values and the arrays: maxnextcol=1 asks for two between-column
  // values and gets one, maxnextcol=8 exceeds the limit of 7, and 30000 layouts are refused. The
  // one case expecting 0 shows that a leader is optional.
  const Case cases[] = {
      {"VERSION=FA.11.0\nfont\n", tvk::kFaFormatError, "a header without END"},
      {"VERSION=FA.11.1\nEND\n", tvk::kFaVersionError, "another version"},
      {"VERSION\nEND\n", tvk::kFaVersionError, "a version line without its value"},
      {head + "tpd\n" + stop + measures + "maxnextcol=0\nmaxbetweenncur=0\nmaxbetweencur=0\nendtpd\n", 0,
       "a tab stop without leader"},
      {head + "tpd\n" + stop + "tsmxtancur=0\nleader=1 2\n", tvk::kFaFormatError, "a leader after a measure"},
      {head + "tpd\n" + stop + measures + "maxnextcol=8\n", tvk::kFaFormatError, "eight further columns"},
      {head + "tpd\n" + stop + measures + "maxnextcol=1\nmaxbetweenncur=0\n", tvk::kFaFormatError,
       "too few between-column values"},
      {head + "tpd\nlfcol=5\nendtpd\n", tvk::kFaFormatError, "edges of stops not read"},
      {head + "relation\nntpds=30000\nendrelation\n", tvk::kFaFormatError,
       "more layouts than a relation holds"},
      {head + "relation\nncols=2\nlfedge=1\nendrelation\n", tvk::kFaFormatError,
       "edges short of the columns"},
      {head + "permfztype=9\npermfz\nid=1\nendpermfz\nendpermfztype\n", tvk::kFaFormatError, "type 9"},
      {head + "permfztype=0\npermfz\nid=1\nfztype=7\nendpermfz\nendpermfztype\n", tvk::kFaFormatError,
       "a type of another list"},
      {head + "permfztype=0\npermfz\ncount=1\n", tvk::kFaFormatError, "a field before the id"},
      {head + "font\nid=0\nendfont\nfont\nid=1001\nendfont\n", tvk::kFaFormatError, "font 1001"},
      {head + "font\nid=5\ncolw=2540\nendfont\nfont\nid=5\nendfont\n", tvk::kFaFormatError, "a font in use"},
      {head + "ppd\ninst=1\n", tvk::kFaFormatError, "input ending in a section"},
      {head + "ppd\nppdfz=1 2 3\nendppd\n", tvk::kFaFormatError, "five slots short"},
      {head + "cfz_bpvsp=0 3\n", tvk::kFaFormatError, "a descriptor past its list"},
      {head + "pgwd\n", tvk::kFaFormatError, "a page value without its value"},
      {head + "unknown=1\nend\n", tvk::kFaFormatError, "an unknown body line"},
  };
  for (const Case& c : cases) {
    // A failed case does not stop the others, since each Read starts from an emptied model.
    EXPECT_EQ(Read(c.text), c.error) << c.why;
  }
  // What came before an error stays: the font before the bad one.
  EXPECT_EQ(Read(head + "font\nid=6\ncolw=2000\nendfont\nfont\nid=6\nendfont\n"), tvk::kFaFormatError);
  EXPECT_EQ(tvk::DocFontTable()[6].pitch, 2000);
  // A header without END reads nothing of what follows it.
  EXPECT_EQ(Read("font\nid=7\ncolw=2000\nendfont\n"), tvk::kFaFormatError);
  // The section was not read, so the font's entry still has the pitch of a free one.
  EXPECT_EQ(tvk::DocFontTable()[7].pitch, tvk::kFreePitch);
}

// Mutated and cut descriptions end with no error or a format error, and
// every record they leave holds counts within its arrays.
TEST_F(LayoutDescription, MutatedAndTruncatedDescriptionsEndInCleanErrors) {
  const std::string base = kDescription;
  std::mt19937 rng(11);
  // Digits, separators, line ends, the comment sign and letters found in the keys, so that edits
  // tend to hit the format's own syntax.
  const std::string alphabet = "0123456789 =-\n\r#xetdpfz";
  for (int round = 0; round < 400; ++round) {
    // The cut may fall anywhere from nothing to the whole text, hence the + 1.
    std::string text = base.substr(0, rng() % (base.size() + 1));
    // Up to five edits; an erase can empty the text, and the loop must stop then because the
    // position is taken modulo its size.
    for (int edits = int(rng() % 6); edits > 0 && !text.empty(); --edits) {
      const size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
        // A length running past the end is clipped by erase.
        case 1: text.erase(at, 1 + rng() % 8); break;
        // Copying a piece of the text onto another place yields repeated sections, ids and values.
        // The piece is a separate string, so inserting it into its own source works.
        default: text.insert(at, text.substr(rng() % text.size(), 1 + rng() % 40)); break;
      }
    }
    const int error = Read(text);
    EXPECT_TRUE(error == 0 || error == tvk::kFaFormatError || error == tvk::kFaVersionError) << error;
    for (const tvk::Relation* r = tvk::RelationDocumentHead(); r; r = r->next) {
      // Checked after failed reads too, since records made before an error stay in the lists.
      ASSERT_LE(r->ntpds, tvk::kRelationTpds);
      ASSERT_LE(r->ncols, tvk::kRelationColumns);
    }
    if (const tvk::Tpd* t = tvk::TpdFindByCompid(9)) {
      // The count is checked before the loop uses it as a bound for the stops.
      ASSERT_LE(t->count, tvk::kTpdStops);
      for (int i = 0; i < t->count; ++i) ASSERT_LE(t->stops[i]->maxnextcol, 7);
    }
  }
}

}  // namespace
