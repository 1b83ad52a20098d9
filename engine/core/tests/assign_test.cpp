/*
 * Tests the reader of assignment files, first on text in memory and then on real paths. The text
 * case pins which lines become assignments and which become warnings; the path case separates a
 * missing file from one that cannot be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assign.h"

using namespace engine;

// Of the eleven lines, one is a comment, five are assignments and five give warnings: the call,
// the number too large for a double, the name with a space, the unclosed string, and nil given to
// a plain name. Nil for a table entry is accepted.
TEST(Assignments, ReadsEachValueTypeAndSkipsWhatIsNotAnAssignment) {
  const char* text =
      "-- armor settings\n"
      "ARMOR_DROP = false\n"
      "ARMOR_INIT_DELAY = 2.5 -- seconds\n"
      "ARMOR_MATERIALS.mithril = nil\n"
      "ARMOR_MATERIALS.steel = \"default:steel_ingot\"\n"
      "os.execute(\"rm -rf /\")\n"
      "ARMOR_LEVEL_MULTIPLIER = 1e999\n"
      "BAD NAME = 1\n"
      "finite_torches = true\n"
      "X = \"unterminated\n"
      "Y = nil\n";
  AssignmentFile f = parse_assignments(text, "armor.conf");
  // ASSERT stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(f.assignments.size(), 5u);
  EXPECT_EQ(f.assignments[0].name, "ARMOR_DROP");
  EXPECT_EQ(f.assignments[0].type, Assignment::Type::boolean);
  EXPECT_FALSE(f.assignments[0].boolean);
  EXPECT_EQ(f.assignments[1].type, Assignment::Type::number);
  EXPECT_DOUBLE_EQ(f.assignments[1].number, 2.5);
  EXPECT_EQ(f.assignments[2].table, "ARMOR_MATERIALS");
  EXPECT_EQ(f.assignments[2].key, "mithril");
  EXPECT_EQ(f.assignments[2].type, Assignment::Type::nil);
  EXPECT_EQ(f.assignments[3].text, "default:steel_ingot");
  EXPECT_EQ(f.assignments[3].line, 5);
  EXPECT_EQ(f.assignments[4].name, "finite_torches");
  ASSERT_EQ(f.warnings.size(), 5u);
  EXPECT_EQ(f.warnings[0].text().rfind("armor.conf:6: ", 0), 0u) << f.warnings[0].text();
}

TEST(Assignments, MissingUnreadableAndDirectoryFiles) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "quarnish_assign_test";
  fs::remove_all(dir);
  // A folder named like a file stands in for a path that exists but cannot be read as text.
  fs::create_directories(dir / "config.txt");
  bool missing = false;
  std::string err;
  EXPECT_FALSE(read_assignments((dir / "none.txt").string(), &missing, &err));
  EXPECT_TRUE(missing);
  EXPECT_FALSE(read_assignments((dir / "config.txt").string(), &missing, &err));
  EXPECT_FALSE(missing);
  EXPECT_NE(err.find("not a regular file"), std::string::npos);
  std::ofstream(dir / "ok.txt") << "finite_torches = true\n";
  auto f = read_assignments((dir / "ok.txt").string(), &missing, &err);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->assignments[0].boolean);
  // Cleared at the start too, so leftovers of an aborted run do not matter.
  fs::remove_all(dir);
}
