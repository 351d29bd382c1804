// The .x tokeniser: what a comment, a word, a number, a string and a class id are in the text
// form, how binary records come out as the same tokens, and where a damaged file stops.
#include "host/files/x_file_scanner.h"

#include "host/binary_x_file.h"
#include "host/files/x_file_unpacker.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zarnith {
namespace {

std::vector<BYTE> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The tokens of a whole file, each as kind:text (numbers as kind:value).
std::vector<std::string> tokensOf(const std::vector<BYTE>& file) {
    XPlainForm form;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(XFileUnpacker::open(file.data(), file.size(), form));
    XFileScanner scanner(form);
    std::vector<std::string> tokens;
    // Ends at End or at the first Invalid. End adds no entry, so a list without a closing
    // "invalid" means the scanner reached the end of the file undamaged.
    for (;;) {
        const XToken token = scanner.next();
        switch (token) {
            case XToken::End:
                return tokens;
            case XToken::Invalid:
                tokens.push_back("invalid");
                return tokens;
            case XToken::Name:
                tokens.push_back("name:" + std::string(scanner.text()));
                break;
            case XToken::String:
                tokens.push_back("string:" + scanner.stringValue());
                break;
            case XToken::Integer:
                tokens.push_back("int:" + std::to_string(scanner.integer()));
                break;
            case XToken::Float: {
                // Nine significant digits tell any two floats apart, so the expected text shows
                // the rounding to float: 0.000001 comes out as 9.99999997e-07 and a double 0.1 as
                // 0.100000001.
                char value[32];
                std::snprintf(value, sizeof value, "%.9g", static_cast<double>(scanner.real()));
                tokens.push_back(std::string("float:") + value);
                break;
            }
            // The id's value is left out, so these tests check where a class id begins and ends,
            // not its bytes.
            case XToken::Guid:
                tokens.push_back("guid");
                break;
            case XToken::OpenBrace:
                tokens.push_back("{");
                break;
            case XToken::CloseBrace:
                tokens.push_back("}");
                break;
            case XToken::Separator:
                tokens.push_back(";");
                break;
            case XToken::Template:
                tokens.push_back("template");
                break;
            case XToken::Other:
                tokens.push_back("other");
                break;
        }
    }
}

// The header is exactly 16 bytes and the body follows with nothing between, so a body such as
// "3;0,1,2;;" also shows that the scanner starts right behind the header and does not join 0032 to
// the 3.
std::vector<std::string> textTokens(const std::string& body) { return tokensOf(bytesOf("xof 0303txt 0032" + body)); }

using Tokens = std::vector<std::string>;

// The body is a std::string because one case holds a zero byte, at which a C string would end.
struct TextCase {
    const char* name;
    std::string body;
    Tokens tokens;
};

// A sign, a point or an exponent makes a number a Float, so -3 and +3 are not Integers. Integers
// above 4294967295 all become 4294967296, which no 32-bit count can equal, so a caller can detect
// the overflow. In the control character case 0x7F is not white space but starts a word; the "2"
// is appended separately because "\x7f2" would be read as one hex escape. After an invalid token
// nothing more is listed, as with the 2 behind 1e39.
const TextCase textCases[] = {
    {"numbers",
     " 12 -3 +3 1.5 .5 2. 1e3 -2.5E+2 0.000001",
     {"int:12", "float:-3", "float:3", "float:1.5", "float:0.5", "float:2", "float:1000", "float:-250",
      "float:9.99999997e-07"}},
    {"separators end numbers", "3;0,1,2;;", {"int:3", ";", "int:0", ";", "int:1", ";", "int:2", ";", ";"}},
    {"words that are not numbers are names",
     " Cube.001 01_Body 0.0.1 1e x-1 [...]",
     {"name:Cube.001", "name:01_Body", "name:0.0.1", "name:1e", "name:x-1", "name:[...]"}},
    {"the template keyword in any case", " template TEMPLATE templates", {"template", "template", "name:templates"}},
    {"braces and words", "Mesh{Frame}", {"name:Mesh", "{", "name:Frame", "}"}},
    {"strings, a doubled backslash standing for one",
     " \"a b;{}\" \"Tex\\\\Hull\\x.png\"",
     {"string:a b;{}", "string:Tex\\Hull\\x.png"}},
    {"class ids", " <3D82AB44-62DA-11cf-AB39-0020AF71E433> x", {"guid", "name:x"}},
    {"comments to the end of the line", "\n// one\n1 # two\n2", {"int:1", "int:2"}},
    // A lone carriage return ends a line as a line feed does, so a comment hides
    // nothing after it.
    {"a comment ends at a carriage return", "\n//\r7 //x\r\n8 #y\r9", {"int:7", "int:8", "int:9"}},
    {"a comment inside a word ends it", " ab//c\nd#e\nf", {"name:ab", "name:d", "name:f"}},
    {"control characters are white space",
     std::string(" 1\0\x01\x7f", 5) + "2",
     {"int:1", std::string("name:\x7f") + "2"}},
    {"numbers too large for a count saturate",
     " 4294967295 4294967296 99999999999",
     {"int:4294967295", "int:4294967296", "int:4294967296"}},
    {"a value too small for a float reads as zero", " 1e-50", {"float:0"}},
    {"a value too large for a float is invalid", " 1 1e39 2", {"int:1", "invalid"}},
    {"an unterminated string is invalid", " 1 \"abc", {"int:1", "invalid"}},
    {"a class id with other characters is invalid", " <3D82AB44 x>", {"invalid"}},
    {"an unterminated class id is invalid", " <3D82AB44", {"invalid"}},
};

class XFileTextTokensTest : public testing::TestWithParam<TextCase> {};

TEST_P(XFileTextTokensTest, SplitsTheTextForm) { EXPECT_EQ(textTokens(GetParam().body), GetParam().tokens); }

// Makes each row of textCases a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Text, XFileTextTokensTest, testing::ValuesIn(textCases), test::CaseName());

using test::BinaryXFile;

TEST(XFileScannerTest, BinaryRecordsComeOutAsTheTextFormsTokens) {
    // The binary counterpart of: template Mesh { <guid> [...] } Mesh m { 3; 1.5, -2; "a"; }
    BinaryXFile file;
    file.token(31).record(1, "Mesh").token(10).token(5);
    // The 16 raw bytes of the class id belong to token 5. Were they not stepped over as a block,
    // they would be read as tokens of their own.
    for (int i = 0; i < 16; ++i) file.bytes.push_back(static_cast<BYTE>(i));
    // Tokens 14, 18 three times and 15 stand for "[...]" and come out as five separate Other
    // tokens, whereas the text form gives one name for it.
    file.token(14).token(18).token(18).token(18).token(15).token(11);
    file.record(1, "Mesh").record(1, "m").token(10);
    // Token 3 carries a single integer, and the token 20 after it is a separator of its own. The
    // values of the float list come out with no separator between them.
    file.token(3).word(3).token(20).floats({1.5f, -2.0f});
    // This terminator is taken as part of the string: the expected tokens go from "string:a"
    // straight to the closing brace, with no ";".
    file.record(2, "a").word(20);  // the string's terminator, 32 bits as written
    file.token(11);
    EXPECT_EQ(tokensOf(file.bytes),
              (Tokens{"template", "name:Mesh", "{", "guid", "other", "other", "other", "other", "other", "}",
                      "name:Mesh", "name:m", "{", "int:3", ";", "float:1.5", "float:-2", "string:a", "}"}));
}

TEST(XFileScannerTest, BinaryListsAndTheirLimits) {
    BinaryXFile lists;
    // Several empty lists in a row make the scanner pass over more than one before it finds the
    // next value.
    lists.ints({1, 4294967295u}).ints({}).ints({}).floats({}).floats({0.25f});
    BinaryXFile wide("0064");
    wide.doubles({0.1, -3.0});
    // A writer that ends a string with a 16-bit separator token: the token is read as one.
    BinaryXFile shortTerminator;
    // Read as 32 bits these two tokens would make 11 * 65536 + 20 = 720916 and not 20, so the
    // short terminator can be told from the long one. It then counts as a separator, and the brace
    // behind it must survive.
    shortTerminator.record(2, "s").token(20).token(11);
    BinaryXFile longList;
    // Three integers are announced and two follow. The expected result has no "int:1", so the
    // count is checked against the file before the first value is given out.
    longList.token(6).word(3).word(1).word(2);
    BinaryXFile longName;
    longName.token(1).word(100);
    longName.append("abc");
    BinaryXFile infinite;
    // Here the 1 does come out first: values are checked as they are reached, unlike the length of
    // the list.
    infinite.floats({1.0f, std::numeric_limits<float>::infinity()});
    BinaryXFile tooWide("0064");
    // Finite as a double, but it would turn into infinity as a float.
    tooWide.doubles({1e300});
    BinaryXFile unknownToken;
    unknownToken.token(10).token(99);
    BinaryXFile halfToken;
    // One byte is left where a token needs two. That must count as damage and not as the end of
    // the file.
    halfToken.token(10).bytes.push_back(11);
    const struct {
        const char* name;
        std::vector<BYTE> file;
        Tokens tokens;
    } cases[] = {
        {"lists one number at a time, empty lists nothing", lists.bytes,
         {"int:1", "int:4294967295", "float:0.25"}},
        {"64-bit floats", wide.bytes, {"float:0.100000001", "float:-3"}},
        {"a 16-bit string terminator", shortTerminator.bytes, {"string:s", ";", "}"}},
        {"a list longer than the file", longList.bytes, {"invalid"}},
        {"a name longer than the file", longName.bytes, {"invalid"}},
        {"an infinite float", infinite.bytes, {"float:1", "invalid"}},
        {"a double beyond the float range", tooWide.bytes, {"invalid"}},
        {"an unknown token", unknownToken.bytes, {"{", "invalid"}},
        {"half a token", halfToken.bytes, {"{", "invalid"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(tokensOf(test.file), test.tokens);
    }
}

// What is left of the file bounds how many numbers a count may announce: one byte each in
// text, four in binary.
TEST(XFileScannerTest, NumbersLeftFollowTheBytesLeft) {
    const std::vector<BYTE> text = bytesOf("xof 0303txt 0032 7; 1,2,3");
    XPlainForm form;
    ASSERT_TRUE(XFileUnpacker::open(text.data(), text.size(), form));
    XFileScanner scanner(form);
    ASSERT_EQ(scanner.next(), XToken::Integer);
    // After the 7 the bytes "; 1,2,3" are left, seven in all. The result is an upper bound, since
    // only three numbers really follow.
    EXPECT_EQ(scanner.numbersLeftAtMost(), 7u);  // ";", " ", "1", ... as if each were a number

    BinaryXFile binary;
    binary.token(6).word(3).word(1).word(2).word(3);
    XPlainForm binaryForm;
    ASSERT_TRUE(XFileUnpacker::open(binary.bytes.data(), binary.bytes.size(), binaryForm));
    XFileScanner binaryScanner(binaryForm);
    ASSERT_EQ(binaryScanner.next(), XToken::Integer);
    // One of the three values has been read, so 8 bytes are left and 8 / 4 = 2.
    EXPECT_EQ(binaryScanner.numbersLeftAtMost(), 2u);
}

}  // namespace
}  // namespace zarnith
