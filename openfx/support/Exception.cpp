/*
 * Turns OpenFX status codes into exceptions and back. A Suite exception carries its status and a
 * message naming that status. statusFromCurrentException, called inside a catch block, rethrows
 * the active exception and maps its type to the status handed to the host. This lets an action
 * catch everything and still report a specific code.
 */
#include "openfx/support/Exception.h"

#include <new>

#include "openfx/include/ofxGPURender.h"

namespace OFX {
namespace {

// For example, kOfxStatErrValue with "bad index" gives "OpenFX suite error kOfxStatErrValue: bad
// index". An empty message leaves off the colon and everything after it.
std::string suiteMessage(OfxStatus status, const std::string& message) {
  std::string text = "OpenFX suite error " + statusName(status);
  if (!message.empty()) text += ": " + message;
  return text;
}

}  // namespace

namespace Exception {
Suite::Suite(OfxStatus status, const std::string& message)
    : std::runtime_error(suiteMessage(status, message)), status_(status) {}
}  // namespace Exception

// Codes without a case keep their number: a status of 42 yields "unknown status 42".
std::string statusName(OfxStatus status) {
  switch (status) {
    case kOfxStatOK:
      return "kOfxStatOK";
    case kOfxStatFailed:
      return "kOfxStatFailed";
    case kOfxStatErrFatal:
      return "kOfxStatErrFatal";
    case kOfxStatErrUnknown:
      return "kOfxStatErrUnknown";
    case kOfxStatErrMissingHostFeature:
      return "kOfxStatErrMissingHostFeature";
    case kOfxStatErrUnsupported:
      return "kOfxStatErrUnsupported";
    case kOfxStatErrExists:
      return "kOfxStatErrExists";
    case kOfxStatErrFormat:
      return "kOfxStatErrFormat";
    case kOfxStatErrMemory:
      return "kOfxStatErrMemory";
    case kOfxStatErrBadHandle:
      return "kOfxStatErrBadHandle";
    case kOfxStatErrBadIndex:
      return "kOfxStatErrBadIndex";
    case kOfxStatErrValue:
      return "kOfxStatErrValue";
    case kOfxStatReplyYes:
      return "kOfxStatReplyYes";
    case kOfxStatReplyNo:
      return "kOfxStatReplyNo";
    case kOfxStatReplyDefault:
      return "kOfxStatReplyDefault";
    case kOfxStatGPUOutOfMemory:
      return "kOfxStatGPUOutOfMemory";
    case kOfxStatGPURenderFailed:
      return "kOfxStatGPURenderFailed";
    default:
      return "unknown status " + std::to_string(status);
  }
}

void throwSuiteStatusException(OfxStatus status) { throw Exception::Suite(status); }

void throwSuiteStatusException(OfxStatus status, const std::string& message) {
  throw Exception::Suite(status, message);
}

void throwHostMissingSuiteException(const std::string& suiteName) {
  throw Exception::HostInadequate("the host does not offer the suite " + suiteName);
}

// Must run only while an exception is being handled. A bare throw; with no active exception calls
// std::terminate, and noexcept does not prevent that. The catch clauses run from specific to
// general, so catch (...) sees only what the earlier clauses did not take.
OfxStatus statusFromCurrentException() noexcept {
  try {
    throw;
  } catch (const Exception::Suite& e) {
    return e.status();
  } catch (const Exception::HostInadequate&) {
    return kOfxStatErrMissingHostFeature;
  } catch (const std::bad_alloc&) {
    return kOfxStatErrMemory;
  } catch (...) {
    // Any other standard or non-standard exception is a plain failure.
    return kOfxStatFailed;
  }
}

}  // namespace OFX
