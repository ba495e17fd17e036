/*
 * Decides whether a long run of levels leaks, by holding live counts and resident memory against
 * earlier levels. Record passes each look at the game to two tests: counts that follow from a
 * level's content are compared with the first look at the same signature and phase, the others
 * with the highest value of the first baselineLevels levels. Both report through Note, while
 * OnLevelFinished tracks outcomes and memory; Passed and VerdictLines read the result. Levels must
 * arrive in rising order, since the level number alone closes the baseline.
 */
#include "SoakLedger.h"

#include <algorithm>

#include <fmt/format.h>

namespace {
// Caps the growths kept in detail; growthCount_ still counts those beyond it, so the verdict does
// not depend on this limit.
constexpr size_t kKeptGrowths = 40;
// One past the last real field, which is why the baseline arrays hold Count + 1 values.
constexpr int kOrphans = SoakCounts::Count;  // slot of the derived count in the baseline table

// FNV-1a, 64 bits.
std::uint64_t ContentKey(const std::string& signature) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char ch : signature) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

int ProcessCount(const SoakCounts& c, int slot) {
    return slot == kOrphans ? c.Orphans() : c[static_cast<SoakCounts::Field>(slot)];
}
const char* ProcessCountName(int slot) {
    // Taking data() as a C string works because the names are whole string literals, each ending
    // in a null.
    return slot == kOrphans ? "orphanObjects" : SoakCounts::Name(static_cast<SoakCounts::Field>(slot)).data();
}
}  // namespace

SoakLedger::SoakLedger(Options options) : options_(options) {
    // The tables get their full size here and are never resized, so the slot pointers FindOrAdd
    // returns stay valid.
    for (std::vector<Reference>& table : byContent_)
        table.assign(kContentSlots, Reference{});
    growths_.reserve(kKeptGrowths);
}

const char* SoakLedger::PhaseName(Phase phase) {
    switch (phase) {
        case Phase::Drawing:
            return "drawing";
        case Phase::Playing:
            return "playing";
        case Phase::Finished:
            return "finished";
        default:
            return "?";
    }
}

// Splits the fields between the two tests: true means a count is compared per signature, false
// means it goes to the baseline. A new field falls to the baseline unless it is listed here.
bool SoakLedger::ContentBound(SoakCounts::Field f) {
    switch (f) {
        case SoakCounts::GameObjects:
        case SoakCounts::GameObjectInstances:
        case SoakCounts::Components:
        case SoakCounts::LevelObjects:
        case SoakCounts::EnvObjects:
        case SoakCounts::Effects:
        case SoakCounts::Bodies:
        case SoakCounts::Colliders:
        case SoakCounts::Joints:
        case SoakCounts::BulletObjects:
        case SoakCounts::BulletConstraints:
            return true;
        default:
            return false;
    }
}

bool SoakLedger::Compared(Phase phase, int slot) {
    if (phase != Phase::Finished)
        return true;
    // At the end of a duel the scene and physics counts follow from how it went (cut joints, a dropped sword
    // that gets a body of its own, destroyed parts waiting for the end of the frame), and so do the playing
    // effects and sounds: only the routines and the clip cache are compared. What a level leaves behind shows
    // at the start of the next one.
    return slot == SoakCounts::Routines || slot == SoakCounts::Clips || slot == SoakCounts::ReferencedClips;
}

void SoakLedger::Record(int level, Phase phase, const std::string& signature, const SoakCounts& counts) {
    CompareWithContent(level, phase, signature, counts);
    CompareWithBaseline(level, phase, counts);
    // Index 0 holds the maximum of the baseline levels, index 1 that of the later ones.
    int& most = maxObjects_[Index(phase)][level <= options_.baselineLevels ? 0 : 1];
    most = std::max(most, counts[SoakCounts::GameObjects]);
}

void SoakLedger::CompareWithContent(int level, Phase phase, const std::string& signature,
                                    const SoakCounts& counts) {
    bool added = false;
    const Reference* found = FindOrAdd(phase, signature, level, counts, added);
    // A first look only becomes the reference, and with a full table there is nothing to compare
    // with.
    if (!found || added)
        return;
    const Reference& ref = *found;
    for (int i = 0; i < SoakCounts::Count; ++i) {
        auto f = static_cast<SoakCounts::Field>(i);
        // The reference is never raised or lowered: if the first look had 12 bodies, 13 is noted
        // on every later look and 11 never is.
        if (ContentBound(f) && Compared(phase, i) && counts[f] > ref.counts[f])
            Note({level, phase, std::string(SoakCounts::Name(f)), counts[f], ref.counts[f], ref.level,
                  signature});
    }
}

const SoakLedger::Reference* SoakLedger::FindOrAdd(Phase phase, const std::string& signature, int level,
                                                   const SoakCounts& counts, bool& added) {
    // Key 0 marks an empty slot, so a hash of 0 is stored as 1. Only the hash is kept, so
    // signatures with equal hashes share one reference.
    std::uint64_t key = std::max<std::uint64_t>(1, ContentKey(signature));
    std::vector<Reference>& table = byContent_[Index(phase)];
    for (size_t probe = 0; probe < table.size(); ++probe) {
        // Probing wraps around the table. Entries are never removed, so reaching an empty slot
        // proves the key is absent.
        Reference& slot = table[(key + probe) % table.size()];
        if (slot.key == key)
            return &slot;
        if (slot.key == 0) {
            slot = Reference{key, level, counts};
            added = true;
            ++contents_;
            return &slot;
        }
    }
    ++untracked_;
    return nullptr;
}

void SoakLedger::CompareWithBaseline(int level, Phase phase, const SoakCounts& counts) {
    std::array<int, SoakCounts::Count + 1>& most = baselineMax_[Index(phase)];
    for (int slot = 0; slot <= SoakCounts::Count; ++slot) {
        // The range test comes first because the orphan slot is not a field and must not be cast
        // to one for ContentBound.
        if ((slot < SoakCounts::Count && ContentBound(static_cast<SoakCounts::Field>(slot))) ||
            !Compared(phase, slot))
            continue;
        int value = ProcessCount(counts, slot);
        // Baseline levels only raise the maximum; later ones are only compared. With
        // baselineLevels 10 and at most 3 routines so far, 4 routines at level 11 are noted and
        // the maximum stays 3.
        if (level <= options_.baselineLevels)
            most[static_cast<size_t>(slot)] = std::max(most[static_cast<size_t>(slot)], value);
        else if (value > most[static_cast<size_t>(slot)])
            Note({level, phase, ProcessCountName(slot), value, most[static_cast<size_t>(slot)],
                  options_.baselineLevels, "first levels"});
    }
}

void SoakLedger::Note(Growth growth) {
    ++growthCount_;
    if (growths_.size() < kKeptGrowths)
        growths_.push_back(std::move(growth));
}

void SoakLedger::OnLevelFinished(int level, Outcome outcome, long rssKb) {
    levels_ = level;
    ++outcomes_[static_cast<size_t>(outcome)];
    rssEndKb_ = rssKb;
    rssPeakKb_ = std::max(rssPeakKb_, rssKb);
    // Taken only on an exact match, so the call for this level must not be skipped or growth has
    // no proper starting point.
    if (level == options_.baselineLevels)
        rssAtBaselineKb_ = rssKb;
}

long SoakLedger::RssGrowthKb() const {
    return levels_ > options_.baselineLevels ? rssEndKb_ - rssAtBaselineKb_ : 0;
}

bool SoakLedger::Passed() const {
    // A run that ends within the baseline cannot pass, even though its growth reads 0. Growth
    // equal to the limit fails too.
    return levels_ > options_.baselineLevels && RssGrowthKb() < options_.rssLimitKb && growthCount_ == 0;
}

std::vector<std::string> SoakLedger::VerdictLines() const {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("levels {} wins {} losses {} draws {}", levels_, wins(), losses(), draws()));
    lines.push_back(fmt::format("rssKb at level {} {} end {} growth {} peak {} (limit {})",
                                options_.baselineLevels, rssAtBaselineKb_, rssEndKb_, RssGrowthKb(),
                                rssPeakKb_, options_.rssLimitKb));
    for (int p = 0; p < static_cast<int>(Phase::Count); ++p) {
        auto phase = static_cast<Phase>(p);
        lines.push_back(fmt::format("max gameObjects {}: first {} levels {}, after {}", PhaseName(phase),
                                    options_.baselineLevels, MaxObjectsFirst(phase), MaxObjectsLater(phase)));
    }
    // Lists only the kept growths; the last line gives the full number.
    for (const Growth& g : growths_) {
        lines.push_back(fmt::format("grew: level {} {} {} {} > {} (level {}, {})", g.level,
                                    PhaseName(g.phase), g.what, g.value, g.reference, g.referenceLevel,
                                    g.signature));
    }
    lines.push_back(fmt::format("contents {} untracked {}", contents_, untracked_));
    lines.push_back(fmt::format("counts grew {} times", growthCount_));
    return lines;
}
