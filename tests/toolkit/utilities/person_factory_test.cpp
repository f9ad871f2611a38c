/*
 * Tests how name lists are read from plain files and from content resources, and how people are
 * drawn from them. The factory is used through static calls and stays initialized for the life of
 * the process, so the lists a test loads remain until the next initializer replaces them, and the
 * check of the uninitialized state depends on running first. The fixture supplies a temporary
 * folder, a fixed random seed and a log capture; tests write small sources there, load them in one
 * or both forms, and compare the lists and the logged failures.
 */
#include "toolkit/utilities/person_factory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/storage/paths.h"
#include "tests/support/files.h"

using engine::LogLevel;
using Trevalin::Gender;
using Trevalin::PersonFactory;

namespace {

namespace fs = std::filesystem;

class PersonFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tapheap_test::MakeTempDir("names");
    // A fixed seed makes the draws the same on each run.
    engine::Random::Seed(2);
  }
  void TearDown() override {
    // Some tests point the content directory at the temporary folder, so it is moved back before
    // that folder is deleted.
    engine::Paths::SetContentDir(TAPHEAP_CONTENT_DIR);
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    // Lets a test pass a name with a folder in it, such as "names/f.txt".
    fs::create_directories(p.parent_path());
    // Binary mode keeps \r and \n exactly as given, which the line-break tests rely on. The
    // temporary stream is closed when the statement ends, so the file is complete before its path
    // is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir;
  engine::LogCapture log;
};

// Must run before anything initializes the factory in this process.
TEST_F(PersonFactoryTest, GettersBeforeAnyInitializerLogAndGiveNothing) {
  // Initialization cannot be undone between tests, so if it has already happened the checks below
  // would say nothing about the uninitialized state.
  ASSERT_FALSE(PersonFactory::IsInitialized()) << "another test initialized the factory first";
  EXPECT_FALSE(PersonFactory::GetRandomPerson());
  EXPECT_FALSE(PersonFactory::GetRandomName());
  EXPECT_FALSE(PersonFactory::GetPersonByGender(Gender::Female));
  EXPECT_FALSE(PersonFactory::GetNameByGender(Gender::Male));
  // One line for each of the four getter calls above, logged as information rather than as an
  // error.
  EXPECT_EQ(log.Count("Not initialized. Initialization required."), 4);
  for (const auto& line : log.Lines()) EXPECT_EQ(line.level, LogLevel::Info);
}

TEST_F(PersonFactoryTest, FilesSplitAtEveryKindOfLineBreakAndResourcesOnlyAtLineFeeds) {
  const std::string text = "Ann\r\nBea\rCid\n\nDee\n";
  PersonFactory::Initialize(Write("f.txt", text), Write("m.txt", "Ann\nBea\n"));
  // In the file form \r\n counts as one break and a lone \r as another, the blank line stays as an
  // empty name, and the final break adds nothing.
  EXPECT_EQ(PersonFactory::FemaleNames(), (std::vector<std::string>{"Ann", "Bea", "Cid", "", "Dee"}));
  EXPECT_EQ(PersonFactory::MaleNames(), (std::vector<std::string>{"Ann", "Bea"}));

  // Resource names are resolved against the content directory, so it is pointed at the folder the
  // sources are written to.
  engine::Paths::SetContentDir(dir);
  Write("names/f.txt", text);
  Write("names/m.txt", "Ann\nBea\n");
  PersonFactory::InitializeWithResources("names/f.txt", "names/m.txt");
  // Splitting at \n alone leaves the \r inside "Ann\r" and "Bea\rCid", and the piece after the
  // last \n becomes an empty name.
  EXPECT_EQ(PersonFactory::FemaleNames(), (std::vector<std::string>{"Ann\r", "Bea\rCid", "", "Dee", ""}));
  EXPECT_EQ(PersonFactory::MaleNames(), (std::vector<std::string>{"Ann", "Bea", ""}));
  EXPECT_TRUE(log.Lines().empty());
}

// Files saved as UTF-8 with a byte-order mark: the mark must not stay on the first name.
TEST_F(PersonFactoryTest, AByteOrderMarkAtTheStartOfASourceIsDropped) {
  const std::string bom = "\xEF\xBB\xBF";
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string text;
    Names fromFile, fromResource;  // both empty: the source counts as empty
  };
  const Case cases[] = {
      {"marked, CRLF", bom + "Ann\r\nBea\r\n", Names{"Ann", "Bea"}, Names{"Ann\r", "Bea\r", ""}},
      {"marked, one name", bom + "Ann", Names{"Ann"}, Names{"Ann"}},
      {"marked and empty otherwise", bom, Names{}, Names{}},
      {"a mark later on is text", "Ann\n" + bom + "Bea", Names{"Ann", bom + "Bea"}, Names{"Ann", bom + "Bea"}},
  };
  engine::Paths::SetContentDir(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists get the same text, so one expectation per form covers the female and the male
    // side.
    Write("names/f.txt", c.text);
    Write("names/m.txt", c.text);
    const std::string female = (dir / "names/f.txt").string(), male = (dir / "names/m.txt").string();
    log.Clear();
    PersonFactory::Initialize(female, male);
    EXPECT_EQ(PersonFactory::FemaleNames(), c.fromFile);
    EXPECT_EQ(PersonFactory::MaleNames(), c.fromFile);
    // Compared with a flag instead of being required outright, so the message must appear for the
    // source that holds nothing but the mark and must be absent for the others.
    EXPECT_EQ(log.Contains(LogLevel::Error, male + " is Empty. Male name Initialization Failed."),
              c.fromFile.empty());
    log.Clear();
    PersonFactory::InitializeWithResources("names/f.txt", "names/m.txt");
    EXPECT_EQ(PersonFactory::FemaleNames(), c.fromResource);
    EXPECT_EQ(PersonFactory::MaleNames(), c.fromResource);
    EXPECT_EQ(log.Contains(LogLevel::Error, "names/f.txt is Empty. Female name Initialization Failed."),
              c.fromResource.empty());
  }
}

TEST_F(PersonFactoryTest, AMissingOrEmptySourceIsLoggedAndLeavesThatListEmpty) {
  const std::string missing = (dir / "none.txt").string();
  const std::string female = Write("f.txt", "Eve\n");
  PersonFactory::Initialize(female, missing);
  EXPECT_TRUE(log.Contains(LogLevel::Error, missing + " is Empty. Male name Initialization Failed."));
  // A failed list does not keep the factory from counting as initialized, so the getters below
  // fail because the list is empty and not because of the initialized check.
  EXPECT_TRUE(PersonFactory::IsInitialized());
  EXPECT_TRUE(PersonFactory::MaleNames().empty());
  EXPECT_FALSE(PersonFactory::GetNameByGender(Gender::Male)) << "no name from an empty list";
  EXPECT_FALSE(PersonFactory::GetPersonByGender(Gender::Male));
  EXPECT_EQ(PersonFactory::GetNameByGender(Gender::Female), "Eve");

  log.Clear();
  const std::string empty = Write("empty.txt", "");
  // The file holding "Eve" now serves as the male source, so here the female side alone fails.
  PersonFactory::Initialize(empty, female);
  EXPECT_TRUE(log.Contains(LogLevel::Error, empty + " is Empty. Female name Initialization Failed."));
  EXPECT_TRUE(PersonFactory::FemaleNames().empty());

  log.Clear();
  engine::Paths::SetContentDir(dir);
  PersonFactory::InitializeWithResources("f.txt", "names/none.txt");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "names/none.txt is Empty. Male name Initialization Failed."));
  // The resource form keeps the piece after the final line feed, so one name in the file gives a
  // list of two.
  EXPECT_EQ(PersonFactory::FemaleNames(), (std::vector<std::string>{"Eve", ""}));
  log.Clear();
  // Reported with the same "is Empty" message as a missing source.
  PersonFactory::InitializeWithResources("../outside.txt", "f.txt");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "../outside.txt is Empty. Female name Initialization Failed."))
      << "a resource name outside content/ is refused";
}

TEST_F(PersonFactoryTest, WithBothSourcesMissingTheMaleFailureIsLoggedFirstByEitherInitializer) {
  engine::Paths::SetContentDir(dir);
  const std::string female = (dir / "f-none.txt").string();
  const std::string male = (dir / "m-none.txt").string();
  struct Case {
    const char* form;
    // Both initializers share this signature, so one loop can run either of them.
    void (*initialize)(const std::string&, const std::string&);
    std::string female, male;
  };
  const Case cases[] = {
      {"files", &PersonFactory::Initialize, female, male},
      {"resources", &PersonFactory::InitializeWithResources, "names/f-none.txt", "names/m-none.txt"},
  };
  for (const Case& c : cases) {
    log.Clear();
    c.initialize(c.female, c.male);
    std::vector<std::string> lines;
    for (const auto& line : log.Lines()) {
      EXPECT_EQ(line.level, LogLevel::Error) << c.form;
      lines.push_back(line.text);
    }
    // The male source is the second argument, yet its failure comes first in the log. Comparing
    // the whole list also rules out extra lines.
    EXPECT_EQ(lines, (std::vector<std::string>{c.male + " is Empty. Male name Initialization Failed.",
                                               c.female + " is Empty. Female name Initialization Failed."}))
        << c.form;
    EXPECT_TRUE(PersonFactory::IsInitialized()) << c.form;
  }
}

TEST_F(PersonFactoryTest, GenderComesFromTheParityOfADrawWithBoundsRaisedToZero) {
  // With a single name in each list, the name drawn shows which list it came from.
  PersonFactory::Initialize(Write("f.txt", "Fay\n"), Write("m.txt", "Max\n"));
  for (int k = 0; k < 20; ++k) {
    // Both bounds are raised to 0, so the draw is 0, which is even and gives a male.
    const auto male = PersonFactory::GetRandomPerson(-5, -1);
    ASSERT_TRUE(male);
    EXPECT_EQ(male->Gender(), Gender::Male);
    EXPECT_EQ(male->Name(), "Max");
    // The upper bound is not drawn: between 1 and 2 the result is 1, which is odd and gives a
    // female. In the same way 3 and 4 below give 3.
    const auto female = PersonFactory::GetRandomPerson(1, 2);
    EXPECT_EQ(female->Gender(), Gender::Female);
    EXPECT_EQ(female->ToString(), "Name: Fay, Gender: Female");
    EXPECT_EQ(PersonFactory::GetRandomName(3, 4), "Fay");
  }
  std::set<Gender> genders;
  // With the default bounds both parities must turn up within 100 draws.
  for (int k = 0; k < 100; ++k) genders.insert(PersonFactory::GetRandomPerson()->Gender());
  EXPECT_EQ(genders.size(), 2u);
  EXPECT_EQ(Trevalin::Person().ToString(), "Name: , Gender: Male");
  EXPECT_EQ(PersonFactory::GetNameByGender(static_cast<Gender>(2)), "Fay") << "any gender but 0 draws a female name";
}

// Needs neither the factory nor the fixture's folder, as the people are built by hand. A gender
// outside the enumeration is printed as its number, so 2 reads "Gender: 2".
TEST(PersonText, APersonReadsAsItsNameAndTheNameOfItsGender) {
  struct Case {
    const char* name;
    Gender gender;
    const char* text;
  };
  const Case cases[] = {
      {"Ann", Gender::Male, "Name: Ann, Gender: Male"},
      {"Bea", Gender::Female, "Name: Bea, Gender: Female"},
      {"Cid", static_cast<Gender>(2), "Name: Cid, Gender: 2"},
      {"Dee", static_cast<Gender>(-1), "Name: Dee, Gender: -1"},
  };
  for (const Case& c : cases) {
    Trevalin::Person person;
    person.SetName(c.name);
    person.SetGender(c.gender);
    EXPECT_EQ(person.ToString(), c.text);
  }
}

TEST_F(PersonFactoryTest, TheShippedNameListsLoadAsResources) {
  PersonFactory::InitializeWithResources("names/female.txt", "names/male.txt");
  // An empty log means both shipped sources were found and held text.
  EXPECT_TRUE(log.Lines().empty());
  // The resource form keeps the piece after a final line feed as an empty name, so the
  // shipped lists end without one: no draw from them gives an empty name.
  for (const auto* list : {&PersonFactory::MaleNames(), &PersonFactory::FemaleNames()}) {
    ASSERT_GE(list->size(), 200u);
    // A set drops repeats, so equal sizes mean that no name occurs twice.
    const std::set<std::string> unique(list->begin(), list->end());
    EXPECT_EQ(unique.size(), list->size()) << "no name twice";
    for (const std::string& name : *list) {
      EXPECT_FALSE(name.empty());
      // A \r found here would mean the list was saved with CRLF breaks, which the resource form
      // leaves on the names.
      EXPECT_EQ(name.find_first_of(" \t\r"), std::string::npos) << name;
    }
  }
  // Copies, because the getters return references to the factory's own lists and the Initialize()
  // call below replaces their contents.
  const std::vector<std::string> male = PersonFactory::MaleNames();
  const std::vector<std::string> female = PersonFactory::FemaleNames();
  PersonFactory::Initialize((engine::Paths::ContentDir() / "names/female.txt").string(),
                            (engine::Paths::ContentDir() / "names/male.txt").string());
  EXPECT_EQ(PersonFactory::MaleNames(), male) << "the file form reads the same names";
  EXPECT_EQ(PersonFactory::FemaleNames(), female);
}

}  // namespace
