/*
 * Holds the logging that the header's templates call: a stalled sampling step is an error, a dump
 * plain information.
 */
#include "curves/SplineUtility.h"

#include "curves/CurveFormat.h"
#include "platform/Log.h"

void SplineUtility::ReportStalledStep(float t, float stepT) {
    Log::Errorf("Sampling stopped at t = {}: stepT {} no longer advances t.", CurveFormat::Default(t),
                CurveFormat::Default(stepT));
}

void SplineUtility::WriteDump(const std::string& text) {
    Log::Info(text);
}
