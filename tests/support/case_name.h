// Names for the cases of parameterised tests, made from each case's own description, so that
// a failure names the case: "4:3 on 16:9, bars at the sides" becomes "43On169BarsAtTheSides".
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zarnith::test {

// The description's letters and digits, each word capitalised; other characters dropped.
inline std::string identifierOf(const char* description) {
    std::string name;
    bool wordStart = true;
    for (const char* c = description; *c != '\0'; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (std::isalnum(ch) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
        wordStart = false;
    }
    return name.empty() ? std::string("Unnamed") : name;
}

// For INSTANTIATE_TEST_SUITE_P over cases that carry a `name` description.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return identifierOf(info.param.name);
    }
};

}  // namespace zarnith::test
