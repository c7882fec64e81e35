/*
 * Checks that raw bytes become text and return unchanged, and that a file error is shown as one
 * line although its path is UTF-8 and its reason Latin-1.
 */
#include "ui/TextBytes.h"

#include <gtest/gtest.h>

#include "files/FileError.h"

namespace kestrin {
namespace {

TEST(TextBytes, EveryByteIsOneLatin1CharacterBothWays) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const QString text = Latin1Text(bytes);
  // Byte 0 is among them, so a conversion that stopped at a null would fall short here, before the
  // loop indexes the text.
  ASSERT_EQ(text.size(), 256);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(text[b].unicode(), b) << b;
  EXPECT_EQ(Latin1Bytes(text), bytes);
}

TEST(TextBytes, AFileErrorShowsItsPathAsAFileNameAndItsReasonAsLatin1) {
  struct Case {
    const char* Name;
    std::string Path;
    std::string Reason;
    QString Shown;
  };
  // The path literal is split because "e" is a hex digit and would be read as part of the escape
  // before it.
  const Case cases[] = {
      {"a UTF-8 path and a Latin-1 form text",
       "/tmp/donn\xC3\xA9"
       "es.dat",
       "Name (Glc\xE9, \"x\") starts with a double quote",
       QStringLiteral("/tmp/donn\u00E9es.dat: Name (Glc\u00E9, \"x\") starts with a double quote")},
      {"no path", "", "a file name is needed",
       QStringLiteral("(no file name): a file name is needed")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    EXPECT_EQ(FileErrorText(FileError(FileError::Kind::Layout, test.Path, test.Reason)),
              test.Shown);
  }
}

}  // namespace
}  // namespace kestrin
