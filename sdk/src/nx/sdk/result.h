#pragma once

#include <string>
#include <utility>

#include "i_string.h"
#include "ptr.h"

namespace nx::sdk {

enum class ErrorCode: int
{
    noError = 0,
    networkError = -22,
    unauthorized = -1,
    internalError = -1000,
    invalidParams = -1001,
    notImplemented = -1002,
    otherError = -100,
};

const char* toString(ErrorCode errorCode);

class Error
{
public:
    Error() = default;
    Error(ErrorCode errorCode, Ptr<const IString> errorMessage):
        m_errorCode(errorCode), m_errorMessage(std::move(errorMessage))
    {
    }

    ErrorCode errorCode() const { return m_errorCode; }

    /** Null when there is no message. */
    const IString* errorMessage() const { return m_errorMessage.get(); }

    bool isOk() const { return m_errorCode == ErrorCode::noError; }

private:
    ErrorCode m_errorCode = ErrorCode::noError;
    Ptr<const IString> m_errorMessage;
};

/** Builds an error with a message text. */
Error error(ErrorCode errorCode, const std::string& message);

/**
 * The outcome of an operation across the library boundary: a value, or an error. A value that is a
 * pointer to a counted object carries a reference that the receiver owns.
 */
template<typename Value>
class Result
{
public:
    Result(): m_value() {}
    Result(Value value): m_value(std::move(value)) {}
    Result(Error error): m_error(std::move(error)), m_value() {}

    bool isOk() const { return m_error.isOk(); }
    const Error& error() const { return m_error; }
    const Value& value() const { return m_value; }

private:
    Error m_error;
    Value m_value;
};

template<>
class Result<void>
{
public:
    Result() = default;
    Result(Error error): m_error(std::move(error)) {}

    bool isOk() const { return m_error.isOk(); }
    const Error& error() const { return m_error; }

private:
    Error m_error;
};

} // namespace nx::sdk
