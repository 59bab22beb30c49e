#pragma once

#include <QString>

#include <stdexcept>

// A text that should have been a number; the message names the text.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// True when `remote` is a newer dotted version than `local`. Both must have the same number of
// parts; parts are read as 32-bit integers only when the comparison reaches them, and a part
// that is not one raises EConvertError.
bool IsNewerVersion(const QString& local, const QString& remote);
