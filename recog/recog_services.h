// Services of text recognition that engine start and the page and run steps
// call: pool creation and per-run resets.
#pragma once

namespace tvk {

void FragmentPoolsCreate();
int LineCreatePool();
int SchunkPoolsInit();
int GuessPoolInit();
int EstimateCreatePools();
int WordPoolInit();
int WordPipeInit();
int WordProcInit();
void WordAlignInit();
void FragHeldListFree();

}  // namespace tvk
