#include "locus/LocusDrawer.h"

void LocusDrawer::ManualStart(const Settings& settings) {
    settings_ = settings;
}

void LocusDrawer::OnLevelStart(Level*) {
    heroScreenPoints_.clear();
    heroSpline_.reset();
    enemySpline_.reset();
}

void LocusDrawer::AddSample(Vec2 screenPosition) {
    heroScreenPoints_.push_back(screenPosition);
}

void LocusDrawer::EndSamples(Player*, Player*) {}

float LocusDrawer::HeroDuration() const {
    return heroSpline_ ? heroSpline_->EndTime() : 0.0f;
}

float LocusDrawer::EnemyDuration() const {
    return enemySpline_ ? enemySpline_->EndTime() : 0.0f;
}

float LocusDrawer::Duration() const {
    float h = HeroDuration();
    float e = EnemyDuration();
    return h > e ? h : e;
}

void LocusDrawer::SetSplines(std::unique_ptr<ISpline3d> hero, std::unique_ptr<ISpline3d> enemy) {
    heroSpline_ = std::move(hero);
    enemySpline_ = std::move(enemy);
}
