#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// Failures travel as values: every refusal carries a kind the caller can act on
// and a reason a person can read.
enum class ErrorKind {
    Failed,
    DuplicateKey,
    NotFound,
    OutOfRange,
    EmptyKey,
    TooLong,
    WrongPassword,
    Unreadable,
    NotADataFile,
    WriteFailed,
    ChangedOnDisk,
    // Another writer held the store for longer than a writer waits.
    Busy,
};

struct Error {
    ErrorKind kind = ErrorKind::Failed;
    QString reason;
};

template <typename T>
class Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_state); }
    T &value() & { return std::get<T>(m_state); }
    T &&value() && { return std::get<T>(std::move(m_state)); }
    const Error &error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

// The outcome of an operation that produces nothing but may fail.
class Status {
public:
    Status() = default;
    Status(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};
