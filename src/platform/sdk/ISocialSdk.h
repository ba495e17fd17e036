#pragma once

// The social SDK: only its advertiser-tracking switch is used.
class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;
};
