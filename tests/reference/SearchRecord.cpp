#include "reference/SearchRecord.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/SearchSettings.h"
#include "reference/ReferenceSearch.h"

namespace kestrin::testing {
namespace {

// A double written so that it reads back exactly.
std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string Describe(const Hit& hit) {
  std::string text = "ratio " + Exact(hit.Ratio) + " counts";
  for (const std::int16_t count : hit.Counts) text += " " + std::to_string(count);
  return text;
}

std::string Describe(const HostEvent& event) {
  std::ostringstream text;
  text << event;
  return text.str();
}

}  // namespace

SearchRecord RecordSearch(const SearchFunction& search, const SearchSettings& settings) {
  RecordingHost host;
  HitList hits;
  SearchRecord record;
  record.Outcome = search(settings, hits, host);
  for (int i = 1; i <= hits.StoredCount(); ++i) record.Hits.push_back(hits.Slot(i));
  record.Events = host.Events;
  record.FinalStatus = host.Status;
  return record;
}

SearchRecord RecordReferenceSearch(const SearchSettings& settings) {
  return RecordSearch(ReferenceSearch::Run, settings);
}

SearchRecord RecordFastSearch(const SearchSettings& settings,
                              const CombinationSearch::SearchTuning& tuning) {
  return RecordSearch(
      [&tuning](const SearchSettings& s, HitList& hits, SearchProgress& host) {
        return CombinationSearch::Run(s, hits, host, tuning);
      },
      settings);
}

std::string FirstDifference(const SearchRecord& expected, const SearchRecord& actual) {
  const auto outcome = [](SearchOutcome o) {
    return o == SearchOutcome::Completed ? "Completed" : "StoppedAtCapacity";
  };
  if (expected.Outcome != actual.Outcome) {
    return std::string("outcome ") + outcome(actual.Outcome) + ", expected " +
           outcome(expected.Outcome);
  }
  for (size_t i = 0; i < expected.Hits.size() || i < actual.Hits.size(); ++i) {
    if (i >= actual.Hits.size()) return "hit " + std::to_string(i + 1) + " missing";
    if (i >= expected.Hits.size()) {
      return "extra hit " + std::to_string(i + 1) + ": " + Describe(actual.Hits[i]);
    }
    if (!(expected.Hits[i] == actual.Hits[i]) ||
        std::signbit(expected.Hits[i].Ratio) != std::signbit(actual.Hits[i].Ratio)) {
      return "hit " + std::to_string(i + 1) + ": " + Describe(actual.Hits[i]) + ", expected " +
             Describe(expected.Hits[i]);
    }
  }
  for (size_t i = 0; i < expected.Events.size() || i < actual.Events.size(); ++i) {
    if (i >= actual.Events.size()) {
      return "host call " + std::to_string(i + 1) + " missing: " + Describe(expected.Events[i]);
    }
    if (i >= expected.Events.size()) {
      return "extra host call " + std::to_string(i + 1) + ": " + Describe(actual.Events[i]);
    }
    if (!(expected.Events[i] == actual.Events[i])) {
      return "host call " + std::to_string(i + 1) + ": " + Describe(actual.Events[i]) +
             ", expected " + Describe(expected.Events[i]);
    }
  }
  if (expected.FinalStatus != actual.FinalStatus) {
    return "status after the search \"" + actual.FinalStatus + "\", expected \"" +
           expected.FinalStatus + "\"";
  }
  return "";
}

std::string Describe(const SearchSettings& settings) {
  std::string text = "GroupCount " + std::to_string(settings.GroupCount) + ", VariedCount " +
                     std::to_string(settings.VariedCount) + ", T " +
                     Exact(settings.TotalCombinations) + ", charge " + Exact(settings.ChargeValue) +
                     ", adduct " + Exact(settings.AdductMass) + ", low " +
                     Exact(settings.LowValue) + ", high " + Exact(settings.HighValue) + ", rows";
  for (int k = 0; k < MaxGroups; ++k) {
    text +=
        " [" + Exact(settings.MassValues[k]) + " x" + std::to_string(settings.MaxCounts[k]) + "]";
  }
  if (!settings.Rules) return text;
  for (const CountRule& rule : *settings.Rules) {
    text += ", rule";
    for (const std::int64_t coefficient : rule.Coefficients)
      text += " " + std::to_string(coefficient);
    text += " + " + std::to_string(rule.Constant) + " relation " +
            std::to_string(static_cast<int>(rule.Relation)) + " 0";
  }
  return text;
}

}  // namespace kestrin::testing
