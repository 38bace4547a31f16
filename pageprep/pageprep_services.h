// Services of page preparation that engine start and stop and the page
// steps call: the imaging library's start and stop, per-page releases.
#pragma once

namespace tvk {

int ImageLibInit();
void ImageLibQuit();
// Processor option (init parameter 6): 0 detect, 48879 classifiers only, else off.
void CpuOptionSet(int option);
int RegionRunsSlotInit();
int PageAuxRecordClear();
void PageAuxRecordFree();
void RuleSegmentsFree();
void RuleBoxesFree();
void PagePrepFreeAll();
void PagePrepPageEnd();

}  // namespace tvk
