#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SoakCounts.h"

// The record of a soak run: the counts seen at each phase of each level, and what grew.
//
// Counts that follow from the level's content (scene objects, effects, physics) are compared per phase and
// per content signature with the first level that had the same content: any later level with more is a
// leftover. Counts that do not (orphaned objects, routines, clips, busy channels, playing effects) are
// compared per phase with the most seen in the first `baselineLevels` levels. Resident memory is compared
// between the end of level `baselineLevels` and the end of the run. When a level has finished only the
// routines and clips are compared: the rest follows from the course of the duel, and what a level leaves
// behind shows when the next one starts. The ledger's own memory is fixed when it is created.
class SoakLedger {
public:
    enum class Phase : int { Drawing, Playing, Finished, Count };
    enum class Outcome { Win, Loss, Draw };
    struct Options {
        int baselineLevels = 100;
        long rssLimitKb = 1024;
    };
    struct Growth {
        int level = 0;
        Phase phase = Phase::Drawing;
        std::string what;  // the count's name
        int value = 0;
        int reference = 0;
        int referenceLevel = 0;
        std::string signature;
    };

    // Contents the ledger can tell apart per phase; later ones are not compared (and counted as untracked).
    static constexpr size_t kContentSlots = 4096;

    explicit SoakLedger(Options options);

    // level counts from 1; signature names what decides the content-bound counts of this phase.
    void Record(int level, Phase phase, const std::string& signature, const SoakCounts& counts);
    void OnLevelFinished(int level, Outcome outcome, long rssKb);

    int levels() const { return levels_; }
    int wins() const { return outcomes_[0]; }
    int losses() const { return outcomes_[1]; }
    int draws() const { return outcomes_[2]; }
    long rssAtBaselineKb() const { return rssAtBaselineKb_; }
    long rssEndKb() const { return rssEndKb_; }
    long rssPeakKb() const { return rssPeakKb_; }
    // End minus baseline; 0 until the run is past the baseline.
    long RssGrowthKb() const;
    int growthCount() const { return growthCount_; }
    // Contents seen, and samples of contents beyond kContentSlots that could not be compared.
    int contents() const { return contents_; }
    int untracked() const { return untracked_; }
    // The first growths found, in order (at most a few dozen are kept).
    const std::vector<Growth>& growths() const { return growths_; }
    // Most scene objects seen in a phase, within the first levels and after them.
    int MaxObjectsFirst(Phase phase) const { return maxObjects_[Index(phase)][0]; }
    int MaxObjectsLater(Phase phase) const { return maxObjects_[Index(phase)][1]; }
    // Whether the run is clean: past the baseline with memory growth below the limit, and nothing grew.
    bool Passed() const;

    static const char* PhaseName(Phase phase);
    // One line per finding and figure, for the end of the run.
    std::vector<std::string> VerdictLines() const;

private:
    // The first sample of one content, found by the hash of its signature (0: a free slot).
    struct Reference {
        std::uint64_t key = 0;
        int level = 0;
        SoakCounts counts;
    };
    static size_t Index(Phase p) { return static_cast<size_t>(p); }
    static bool ContentBound(SoakCounts::Field f);
    // Whether a count (a field, or the orphan slot after them) is compared in this phase.
    static bool Compared(Phase phase, int slot);
    void CompareWithContent(int level, Phase phase, const std::string& signature, const SoakCounts& counts);
    void CompareWithBaseline(int level, Phase phase, const SoakCounts& counts);
    void Note(Growth growth);

    Options options_;
    // The first sample of a content, or none when the table is full.
    const Reference* FindOrAdd(Phase phase, const std::string& signature, int level, const SoakCounts& counts,
                               bool& added);

    // Fixed tables, filled from the start, so the ledger's memory does not grow during the run.
    std::array<std::vector<Reference>, static_cast<size_t>(Phase::Count)> byContent_;
    int contents_ = 0;
    int untracked_ = 0;
    // Per phase: the most of each process-wide count (orphans last) in the first levels.
    std::array<std::array<int, SoakCounts::Count + 1>, static_cast<size_t>(Phase::Count)> baselineMax_{};
    std::array<std::array<int, 2>, static_cast<size_t>(Phase::Count)> maxObjects_{};
    std::array<int, 3> outcomes_{};
    int levels_ = 0;
    long rssAtBaselineKb_ = 0;
    long rssEndKb_ = 0;
    long rssPeakKb_ = 0;
    int growthCount_ = 0;
    std::vector<Growth> growths_;
};
