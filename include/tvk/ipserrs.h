// Result codes of the imaging library. Every library call returns one of
// these positive codes; the library never raises and never stops the engine.
#pragma once

namespace tvk {

enum IpsStatus : int {
  kIpsOk = 0,
  kIpsNoMemory = 1,          // an allocation entry of the context returned null
  kIpsBadArgument = 2,       // null pointer, size or count out of range, bad class
  kIpsTooLittleContent = 3,  // too little image content to measure
  kIpsStrelUnsupported = 5,  // structuring element that code generation cannot handle
  kIpsRunArrayFull = 7,      // run array full, or generated code beyond its bound
  kIpsBadDepth = 8,          // unsupported pixel depth
  kIpsDeskewAngle = 9,       // deskew angle out of range
  kIpsNoRun = 10,            // no further run
  kIpsNoWordSize = 12,       // the dispatch rule gave neither 4 nor 8
  kIpsStopped = 13,          // stopped by a caller's callback
  kIpsCancelled = 14,        // cancelled by the progress callback
  kIpsNoContext = 121,       // null context
};

}  // namespace tvk
