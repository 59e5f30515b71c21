/*
 * Names error codes as text and builds errors whose message is a counted String, owned by the
 * Error through its Ptr.
 */
#include "result.h"

#include "helpers/string.h"

namespace nx::sdk {

const char* toString(ErrorCode errorCode)
{
    switch (errorCode)
    {
        case ErrorCode::noError: return "noError";
        case ErrorCode::networkError: return "networkError";
        case ErrorCode::unauthorized: return "unauthorized";
        case ErrorCode::internalError: return "internalError";
        case ErrorCode::invalidParams: return "invalidParams";
        case ErrorCode::notImplemented: return "notImplemented";
        case ErrorCode::otherError: return "otherError";
    }
    // Reached only by a number outside the enum, such as ErrorCode(5).
    return "unknownError";
}

Error error(ErrorCode errorCode, const std::string& message)
{
    return Error(errorCode, makePtr<String>(message));
}

} // namespace nx::sdk
