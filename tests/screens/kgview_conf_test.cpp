// The character viewer's definition file: the reader's blocks and depths, its keywords without
// regard to case, syntax errors that keep what was read, the defaults of a complete read, and
// the splitting helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/kgview_conf.h"

namespace {

using Strings = std::vector<std::string>;

const Strings kDefaultNames(4, "名無し太郎");

KGViewDefinition Read(const std::string& text, bool* complete = nullptr) {
  KGViewDefinition def;
  const bool ok = ParseKGViewDefinition(text, def);
  if (complete) *complete = ok;
  return def;
}

// The picture of character c, size s, clothes k, emotion e; "" when the level is missing.
std::string Picture(const KGViewDefinition& d, size_t c, size_t s, size_t k, size_t e) {
  if (c >= d.characters.size() || s >= d.characters[c].size() ||
      k >= d.characters[c][s].size() || e >= d.characters[c][s][k].size())
    return "";
  return d.characters[c][s][k][e];
}

constexpr const char* kTwoCharacters =
    "char\n{\n"
    "  {\n    {\n      {\n        a0.kg\n        a1.kg\tsmiling\n      }\n    }\n  }\n"
    "  {\n    {\n      {\n        b0.kg\n      }\n    }\n  }\n"
    "}\n";

TEST(KGViewDefinitionFile, AFileOfCommentsOnlyIsACompleteReadOfDefaults) {
  bool complete = false;
  const KGViewDefinition d = Read("// nothing here\n\n   // indented comment\n", &complete);
  ASSERT_TRUE(complete);
  ASSERT_EQ(d.characters.size(), 4u);
  for (size_t c = 0; c < 4; ++c) {
    ASSERT_EQ(d.characters[c].size(), 1u);
    ASSERT_EQ(d.characters[c][0].size(), 1u);
    EXPECT_EQ(d.characters[c][0][0], Strings{"KG010000.KG"});
  }
  EXPECT_EQ(d.backgrounds, Strings{"BG010000.BMP"});
  EXPECT_EQ(d.faces, std::vector<Strings>(4, Strings{"FG010000.KG"}));
  EXPECT_EQ(d.names, kDefaultNames);
}

TEST(KGViewDefinitionFile, TwoCharactersGetTwoDefaultOnesAfterThem) {
  bool complete = false;
  const KGViewDefinition d =
      Read(std::string(kTwoCharacters) + "name\n{\n  Yuki\n}\nface\n{\n{\nfa.kg\n}\n}\n",
           &complete);
  ASSERT_TRUE(complete);
  ASSERT_EQ(d.characters.size(), 4u);
  EXPECT_EQ(Picture(d, 0, 0, 0, 0), "a0.kg");
  // Anything after the first tab of a picture line is a comment.
  EXPECT_EQ(Picture(d, 0, 0, 0, 1), "a1.kg");
  EXPECT_EQ(Picture(d, 1, 0, 0, 0), "b0.kg");
  EXPECT_EQ(Picture(d, 2, 0, 0, 0), "KG010000.KG");
  EXPECT_EQ(Picture(d, 3, 0, 0, 0), "KG010000.KG");
  EXPECT_EQ(d.names, (Strings{"Yuki", "名無し太郎", "名無し太郎", "名無し太郎"}));
  ASSERT_EQ(d.faces.size(), 4u);
  EXPECT_EQ(d.faces[0], Strings{"fa.kg"});
  EXPECT_EQ(d.faces[3], Strings{"FG010000.KG"});
}

TEST(KGViewDefinitionFile, KeywordsAreWholeTrimmedLinesInAnyLetterCase) {
  for (const char* word : {"char", "CHAR", "ChAr", "  char\t"}) {
    bool complete = false;
    const KGViewDefinition d = Read(std::string(word) + "\n{\n{\n{\n{\nx.kg\n}\n}\n}\n}\n",
                                    &complete);
    EXPECT_TRUE(complete) << word;
    EXPECT_EQ(Picture(d, 0, 0, 0, 0), "x.kg") << word;
  }
  // "chars" is no keyword: a value line at the top level.
  bool complete = true;
  Read("chars\n", &complete);
  EXPECT_FALSE(complete);
}

TEST(KGViewDefinitionFile, SyntaxErrorsStopTheReadAndApplyNoDefaults) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a value at the top level", "x.kg\n"},
      {"a brace at the top level", "{\n"},
      {"a picture directly in the char block", "char\n{\nx.kg\n}\n"},
      {"a picture at depth 3", "char\n{\n{\n{\nx.kg\n"},
      {"a picture at depth 5", "char\n{\n{\n{\n{\n{\nx.kg\n"},
      {"a background at depth 2", "background\n{\n{\nbg.png\n"},
      {"a face at depth 1", "face\n{\nf.kg\n"},
      {"a name spelled like the keyword name", "name\n{\nname\n}\n"},
      {"a name spelled like the keyword face, another case", "name\n{\nFace\n}\n"},
      {"a keyword inside a block", "background\n{\nchar\n"},
  };
  for (const Case& c : cases) {
    bool complete = true;
    const KGViewDefinition d = Read(c.text, &complete);
    EXPECT_FALSE(complete) << c.name;
    EXPECT_TRUE(d.names.empty()) << c.name << ": no defaults";
    EXPECT_TRUE(d.characters.empty()) << c.name;
  }
}

TEST(KGViewDefinitionFile, AnErrorInLineTenKeepsWhatTheNineLinesBeforeItRead) {
  const std::string text =
      "background\n{\nbg1.png\nbg2.png\n}\n"  // lines 1..5
      "name\n{\nYuki\nSora\n"                  // lines 6..9
      "name\n";                                // line 10: a keyword inside a block
  bool complete = true;
  const KGViewDefinition d = Read(text, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(d.backgrounds, (Strings{"bg1.png", "bg2.png"}));
  EXPECT_EQ(d.names, (Strings{"Yuki", "Sora"}));
  EXPECT_TRUE(d.characters.empty());
  EXPECT_TRUE(d.faces.empty());
}

TEST(KGViewDefinitionFile, BlocksAppendInFileOrderAndNamesKeepTheirInnerBlanks) {
  const KGViewDefinition d = Read(
      "background\n{\n  one.png\n}\nname\n{\n   Mary  Ann\t\n\tThe\tTwins\n}\n"
      "background\n{\ntwo.png\t// second\n}\n");
  EXPECT_EQ(d.backgrounds, (Strings{"one.png", "two.png"}));
  EXPECT_EQ(d.names[0], "Mary  Ann");
  EXPECT_EQ(d.names[1], "The\tTwins");
}

TEST(KGViewDefinitionFile, UTF8NamesAreTrimmedByteByByte) {
  // "あ" ends in 0x82, a lead byte of the program's code page: a lead-byte-aware trim would
  // pair it with the blank after it and keep both.
  const KGViewDefinition d = Read("name\n{\nゆあ \t\r\n  ソラ\n表\n}\n");
  EXPECT_EQ(d.names[0], "ゆあ");
  EXPECT_EQ(d.names[1], "ソラ");
  EXPECT_EQ(d.names[2], "表");
}

TEST(KGViewDefinitionFile, TheEndOfTheTextInsideABlockDropsTheOpenWorkingLists) {
  bool complete = false;
  const KGViewDefinition d =
      Read("char\n{\n{\n{\n{\nopen.kg\n}\n}\n", &complete);  // the character never closes
  ASSERT_TRUE(complete);
  EXPECT_EQ(Picture(d, 0, 0, 0, 0), "KG010000.KG");
  const KGViewDefinition faces = Read("face\n{\n{\nf.kg\n", &complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(faces.faces[0], Strings{"FG010000.KG"});
}

TEST(KGViewDefinitionFile, AStrayClosingBraceChangesOnlyTheDepth) {
  bool complete = false;
  // Right after "char" the brace gives depth -1: the reader stays in the char block...
  Read("char\n}\n", &complete);
  EXPECT_TRUE(complete);
  // ...so a keyword that follows is one inside a block.
  Read("char\n}\nname\n", &complete);
  EXPECT_FALSE(complete);
  // Two opening braces later the block can be closed again: depth -1 + 2 - 1 = 0.
  const KGViewDefinition d = Read("char\n}\n{\n{\n}\nname\n{\nYuki\n}\n", &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(d.names[0], "Yuki");
}

TEST(KGViewDefinitionFile, EmptyLevelsAndMissingFaceListsGetTheirFirstEntry) {
  const KGViewDefinition d = Read(
      "char\n{\n"
      "{\n}\n"                        // a character without sizes
      "{\n{\n}\n}\n"                  // a size without clothes
      "{\n{\n{\n}\n}\n}\n"            // clothes without pictures
      "}\n"
      "face\n{\n{\n}\n}\n"            // an empty face list
      "name\n{\nA\nB\nC\nD\nE\nF\n}\n");  // six names, one face list
  for (size_t c = 0; c < 3; ++c) EXPECT_EQ(Picture(d, c, 0, 0, 0), "KG010000.KG") << c;
  ASSERT_EQ(d.names.size(), 6u);
  ASSERT_EQ(d.faces.size(), 6u) << "every speaker has a face list";
  for (const Strings& f : d.faces) EXPECT_EQ(f, Strings{"FG010000.KG"});
}

TEST(KGViewDefinitionFile, TheKeywordTableEndsInItsEmptyEntry) {
  const std::vector<std::string> texts = {"{", "}", "char", "background", "face", "name", ""};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(kKGViewKeywords[i].token, i == 6 ? 0 : i + 1);
    EXPECT_EQ(kKGViewKeywords[i].text, texts[size_t(i)]);
  }
}

TEST(KGViewSplitString, SeparatorsAtTheEndsAndInRunsGiveNoEmptyFields) {
  struct Case {
    std::string text;
    Strings fields;
  };
  const std::vector<Case> cases = {
      {"a,b", {"a", "b"}},
      {",a", {"a"}},
      {"a,", {"a"}},
      {"a,,,b", {"a", "b"}},
      {",,,", {}},
      {"", {}},
      {"abc", {"abc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitString(c.text, ','), c.fields) << c.text;
  EXPECT_EQ(FirstTabField("\t\tname.kg\tcomment"), "name.kg");
  EXPECT_EQ(FirstTabField("\t\t"), "");
}

}  // namespace
