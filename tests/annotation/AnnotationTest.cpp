#include "annotation/Annotation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "annotation/CsvResults.h"
#include "annotation/ResultSink.h"
#include "annotation/ScoredTarget.h"
#include "annotation/SpectrumTargets.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/PeakList.h"
#include "support/MemorySpectra.h"
#include "support/RecordingHost.h"
#include "support/ResultFixtures.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using testing::MemorySpectra;

// Rows A (100) and B (1): every ratio is 100a + b.
FormState TwoGroupForm() {
  FormState form;
  form.Rows[0] = {"A", "100", "20", "0"};
  form.Rows[1] = {"B", "1", "99", "0"};
  return form;
}

// What the sink was handed: the target's origin and m/z, the ion's
// position and the number of hits.
class RecordingSink : public ResultSink {
 public:
  void Add(const ResultPart& part, const PreparedPart*) override {
    ForEachResult(
        part,
        [&](const Target& target, const TargetResult& result) {
          Added.push_back(target.Origin + "@" + std::to_string(static_cast<int>(target.Mz)) + "/" +
                          std::to_string(result.IonPosition) + ":" +
                          std::to_string(result.Hits.StoredCount()));
        },
        [&](const Target& target, const ScoredTarget& scored) {
          Scored.push_back({target, scored});
        });
  }
  void Commit() override { Committed = true; }
  void Discard() override {}

  std::vector<std::string> Added;
  std::vector<std::pair<Target, ScoredTarget>> Scored;
  bool Committed = false;
};

TEST(Annotate, HandsEveryTargetToEverySinkAndShowsEachTargetOnce) {
  ListedTargets source = PeakListTargets({{2, 250, "x"}, {5, 333, "y"}});
  RecordingSink first;
  RecordingSink second;
  testing::RecordingHost progress;
  const AnnotationRequest request =
      testing::RequestOf(TwoGroupForm(), {.Da = 0.5}, ParseIonTypes("[M]+,[M+2H]2+"));
  EXPECT_EQ(Annotate(request, source, {&first, &second}, progress), AnnotationOutcome::Complete);
  // [M]+ has the one sum within 0.5 of the target; [M+2H]2+ the two within
  // 1 of twice the target less the protons' 2.01455.
  EXPECT_THAT(first.Added, ElementsAre("2@250/0:1", "2@250/1:2", "5@333/0:1", "5@333/1:2"));
  EXPECT_EQ(second.Added, first.Added);
  EXPECT_FALSE(first.Committed);
  EXPECT_THAT(progress.Counts, ElementsAre(ProgressCount{ProgressUnit::Targets, 1, 2},
                                           ProgressCount{ProgressUnit::Targets, 2, 2}));
  EXPECT_EQ(progress.Status, "");
}

TEST(Annotate, ASearchAtCapacityIsSaidAndTheOthersGoOn) {
  ListedTargets source = PeakListTargets({{1, 1000, ""}, {2, 20, ""}});
  RecordingSink sink;
  testing::RecordingHost progress;
  // 550 to 1450 holds every B with A from 6 to 14, and more: the search
  // stops at its 500th hit. -430 to 470 holds 471.
  EXPECT_EQ(Annotate(testing::RequestOf(TwoGroupForm(), {.Da = 450}), source, {&sink}, progress),
            AnnotationOutcome::SomeAtCapacity);
  EXPECT_THAT(sink.Added, ElementsAre("1@1000/0:500", "2@20/0:471"));
}

TEST(Annotate, AskedToStopReadsNoFurtherSpectrum) {
  MemorySpectra spectra(
      {{{"s1", 1}, {{250, 1}}}, {{"s2", 1}, {{320, 1}}}, {{"s3", 1}, {{430, 1}}}});
  SpectrumTargets source(spectra, {});
  RecordingSink sink;
  // Asks to stop once the first spectrum's result is handed over.
  struct StopAfterOneResult : testing::RecordingHost {
    explicit StopAfterOneResult(const RecordingSink& sink) : Sink(sink) {}
    bool StopRequested() override { return !Sink.Added.empty(); }
    const RecordingSink& Sink;
  } progress(sink);
  EXPECT_EQ(Annotate(testing::RequestOf(TwoGroupForm(), {.Da = 0.5}), source, {&sink}, progress),
            AnnotationOutcome::Stopped);
  EXPECT_THAT(spectra.PeaksRead, ElementsAre(1));
  EXPECT_THAT(sink.Added, ElementsAre("s1@250/0:1"));
}

// What a run hands over and shows, for comparing runs on different numbers
// of threads: the CSV's bytes, every result and batch end in order, and
// every repaint with its status.
struct HandedOver {
  std::string Csv;
  std::vector<std::string> Results;
  std::vector<testing::HostEvent> Shown;
  AnnotationOutcome Outcome;

  bool operator==(const HandedOver&) const = default;
};

class BatchEnds : public RecordingSink {
 public:
  void EndBatch() override { Added.push_back("end"); }
};

HandedOver AnnotateOn(unsigned threads, TargetSource& source, const FormState& form,
                      const Tolerance& tolerance, const std::vector<IonType>& ions,
                      const std::optional<IsotopeRequest>& isotopes) {
  std::ostringstream csvBytes;
  HandedOver handed;
  {
    CsvResults csv("-", csvBytes, CountedGroupNames(form, DeriveSearchSettings(form)),
                   LayoutOf(source, ions.empty() ? IonColumns::None : IonColumns::IonAndCharge,
                            isotopes ? IsotopeColumns::Scores : IsotopeColumns::None));
    BatchEnds results;
    testing::RecordingHost progress;
    const AnnotationRequest request = testing::RequestOf(form, tolerance, ions, isotopes);
    handed.Outcome = Annotate(request, source, {&csv, &results}, progress, RunTuning{threads});
    csv.Commit();
    handed.Results = results.Added;
    handed.Shown = progress.Events;
  }
  handed.Csv = csvBytes.str();
  return handed;
}

// Random peak lists of more targets than one chunk, and random runs of
// spectra (some without peaks, some of another MS level, one of more peaks
// than a chunk), searched as ion types with wide and narrow tolerances,
// and scored by their isotopes: every number of threads hands over what
// one thread does, in the same order, with the same progress.
TEST(AnnotateOnThreads, HandsOverWhatOneThreadDoes) {
  FormState form = TwoGroupForm();
  form.Rows[2] = {"C", "17.5", "6", "0"};
  const std::vector<IonType> ions = ParseIonTypes("[M+H]+,[M+2H]2+,[M+Na]+");
  IsotopeRequest formulas;
  formulas.GroupFormulas[0] = ParseFormula("C5H8O");
  formulas.GroupFormulas[1] = ParseFormula("H");
  formulas.GroupFormulas[2] = ParseFormula("CH3N");
  formulas.IsotopeErrors = 1;
  std::mt19937_64 random(19);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Tolerance tolerance = round % 2 == 0 ? Tolerance{.Da = 4} : Tolerance{.Ppm = 50};
    const std::optional<IsotopeRequest> isotopes =
        round < 2 ? std::nullopt : std::optional(formulas);
    std::vector<ListedPeak> peaks;
    for (int line = 1; line <= 800; ++line) {
      peaks.push_back({line, 50 + static_cast<double>(random() % 200000) / 100, "p"});
    }
    std::vector<testing::StoredSpectrum> stored;
    for (int s = 1; s <= 25; ++s) {
      testing::StoredSpectrum spectrum{{"scan=" + std::to_string(s), s % 7 == 0 ? 2 : 1}, {}};
      const int count = s % 5 == 0 ? 0 : s == 3 ? 400 : static_cast<int>(random() % 120);
      for (int i = 0; i < count; ++i) {
        spectrum.Peaks.push_back({50 + static_cast<double>(random() % 200000) / 100,
                                  static_cast<double>(1 + random() % 1000)});
      }
      stored.push_back(std::move(spectrum));
    }
    std::optional<HandedOver> oneThreadList;
    std::optional<HandedOver> oneThreadRun;
    for (const unsigned threads : {1u, 2u, 5u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      ListedTargets list = PeakListTargets(peaks);
      const HandedOver fromList = AnnotateOn(threads, list, form, tolerance, ions, isotopes);
      MemorySpectra spectra(stored);
      SpectrumTargets run(spectra, {});
      const HandedOver fromRun = AnnotateOn(threads, run, form, tolerance, ions, isotopes);
      if (!oneThreadList) {
        oneThreadList = fromList;
        oneThreadRun = fromRun;
        continue;
      }
      EXPECT_TRUE(fromList == *oneThreadList);
      EXPECT_TRUE(fromRun == *oneThreadRun);
    }
  }
}

// A spectrum that cannot be read ends the run with its error on any
// number of threads, after the same progress lines: those of the spectra
// read before it, and its own, in order.
TEST(AnnotateOnThreads, AnUnreadableSpectrumEndsTheRunAfterTheSameProgress) {
  std::vector<testing::StoredSpectrum> stored;
  for (int s = 1; s <= 12; ++s) {
    stored.push_back({{"scan=" + std::to_string(s), 1}, {{150.0 + s, 1}, {250.0 + s, 2}}});
  }
  stored[8].Peaks.push_back({std::nan(""), 1});
  std::optional<std::vector<testing::HostEvent>> oneThread;
  for (const unsigned threads : {1u, 2u, 5u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    MemorySpectra spectra(stored);
    SpectrumTargets source(spectra, {});
    RecordingSink sink;
    testing::RecordingHost progress;
    const AnnotationRequest request = testing::RequestOf(TwoGroupForm(), {.Da = 0.5});
    try {
      Annotate(request, source, {&sink}, progress, RunTuning{threads});
      ADD_FAILURE() << "the run went on past the unreadable spectrum";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(),
                   "run.mzML: spectrum scan=9: a peak's m/z or intensity is not a finite number");
    }
    if (!oneThread) {
      oneThread = progress.Events;
      ASSERT_FALSE(oneThread->empty());
      EXPECT_EQ(oneThread->back().Text, "9/12 spectra");
    } else {
      EXPECT_EQ(progress.Events, *oneThread);
    }
  }
}

}  // namespace
}  // namespace kestrin
