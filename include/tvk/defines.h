// Engine-wide result codes. Engine steps return 0 or one of the negative
// codes below; the exported functions answer the export codes.
#pragma once

namespace tvk {

enum EngineCode : int {
  kOk = 0,
  kErrInvalidArgument = -100,
  kErrPropertyId = -101,
  kErrRegionInUse = -102,
  kErrShortIo = -104,
  kErrState = -120,
  kErrNoMemory = -130,
  kErrAborted = -140,
  kErrRegionHandle = -220,
  kErrNothingToRecognise = -230,
  kErrNoImageReader = -240,
  kErrOutlinePaint = -250,  // an outline could not be painted into the label map
  kErrRegionRects = -260,
  kErrLanguageFile = -320,
  kErrLanguageTable = -340,
  kErrSectionT = -360,
  kErrNoDictContext = -400,
  kErrImageAcquired = -500,
  kErrImageData = -510,
  kErrNoImage = -530,
  kErrOutput = -590,
  kErrPrepNoPart = -600,  // page preparation found no page part to read
  kErrNoPageImage = -700,
  kErrPageInParts = -800,      // a page in parts, or a buffer too small for the turned page
  kErrPageUnsupported = -810,  // page preparation does not support the resolution or geometry
  kErrSelfTest = -1020,
  kErrCodePage = -1040,
  kErrNoLanguageData = -1070,
  kErrShapeLoaded = -1090,
  kErrCharSetTable = -1100,
  kErrCharSetLoaded = -1110,
};

// A code answered as int by the foundation or a subsystem (0 or one of the
// codes above), as the engine steps pass it on.
inline EngineCode ToEngineCode(int code) { return static_cast<EngineCode>(code); }

// Answers of TarviskInit / TarviskRec besides the host's image-area status.
enum ExportCode : int {
  kExportStartFailed = 202,
  kExportException = 205,
  kExportNoLanguage = 211,
  kExportBusy = 212,  // another call of the module is running
};

// Value a property get answers for an id that holds no stored value.
inline constexpr int kPropNoValue = -9876;

}  // namespace tvk
