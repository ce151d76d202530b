/*
 * Turns an OpenFX status code into its symbolic name for error messages: codes 0 to 14 index a
 * table kept in the order of their values, the two GPU codes from ofxGPURender.h are matched one
 * by one, and any other code becomes "status " followed by its number.
 */
#include "host/HostError.h"

#include "ofxGPURender.h"

namespace ofxhost {

std::string statusName(OfxStatus status) {
  static const char *const kNames[] = {"kOfxStatOK",
                                       "kOfxStatFailed",
                                       "kOfxStatErrFatal",
                                       "kOfxStatErrUnknown",
                                       "kOfxStatErrMissingHostFeature",
                                       "kOfxStatErrUnsupported",
                                       "kOfxStatErrExists",
                                       "kOfxStatErrFormat",
                                       "kOfxStatErrMemory",
                                       "kOfxStatErrBadHandle",
                                       "kOfxStatErrBadIndex",
                                       "kOfxStatErrValue",
                                       "kOfxStatReplyYes",
                                       "kOfxStatReplyNo",
                                       "kOfxStatReplyDefault"};
  // The range check keeps a negative or too large code from indexing past the table; status 9, for
  // example, reads kNames[9], "kOfxStatErrBadHandle".
  if (status >= 0 && status < static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[status];
  if (status == kOfxStatGPUOutOfMemory) return "kOfxStatGPUOutOfMemory";
  if (status == kOfxStatGPURenderFailed) return "kOfxStatGPURenderFailed";
  // A code in neither place keeps its number, so -5 gives "status -5".
  return "status " + std::to_string(status);
}

}  // namespace ofxhost
