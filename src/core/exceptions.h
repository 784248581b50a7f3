// Exception classes shared by every engine. Errors travel as exceptions whose
// message is Windows-1252 text; an engine that has an error number of its own
// derives from Exception and adds it.
#pragma once

#include <exception>
#include <string>

namespace nota {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that does not convert to a number or a date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Bad arguments given by a caller (an index out of range, an unknown name).
class EArgumentError : public Exception {
public:
    using Exception::Exception;
};

// A silent abort: leaves the current action like any error, but carries no
// message, so the default error report shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("") {}
};

}  // namespace nota
