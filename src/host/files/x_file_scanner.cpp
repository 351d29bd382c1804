/*
 * Chooses the text or binary tokeniser once, from the form, and passes each call to it; both share
 * value_, which the next call overwrites.
 */
#include "host/files/x_file_scanner.h"

namespace zarnith {

XFileScanner::XFileScanner(const XPlainForm& form)
    : binary_(form.binary()),
      text_(form.body(), form.size()),
      binaryTokens_(form.body(), form.size(), form.doubles()) {}

XToken XFileScanner::next() {
    if (stopped_) return last_;
    last_ = binary_ ? binaryTokens_.next(value_) : text_.next(value_);
    if (last_ == XToken::End || last_ == XToken::Invalid) stopped_ = true;
    return last_;
}

std::string XFileScanner::stringValue() const {
    return binary_ ? std::string(value_.text) : XTextTokeniser::unescape(value_.text);
}

// Doubles take 8 bytes, so this stays an upper bound: 20 bytes allow 5.
size_t XFileScanner::numbersLeftAtMost() const { return binary_ ? binaryTokens_.bytesLeft() / 4 : text_.bytesLeft(); }

}  // namespace zarnith
