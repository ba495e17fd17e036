/*
 * Offers a sword or a blade colour in exchange for a rewarded showing, and lets the player spin
 * the item by dragging it. CoShow is the whole flow: it sets up the item and buttons, then loops
 * frame by frame until the reward is granted or the offer declined. The buttons only set flags,
 * which that loop reads, so the waiting happens inside the coroutine. Drags add to
 * swordAngularVelocity_; Spin, called through ManualUpdate, damps it and turns swordRoot by it.
 */
#include "ui/NewSwordUi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "curves/Equations.h"
#include "fighters/Crystal.h"
#include "fighters/Sword.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/SystemService.h"
#include "sound/SoundManager.h"
#include "ui/DownButton.h"
#include "ui/RewardButton.h"
#include "ui/SelectionLook.h"
#include "ui/WorldCanvasPlacement.h"

void NewSwordUi::Configure(FieldReader& f) {
    f.Read("swordScale", swordScale);
    f.Read("canvasWidthByPixel", canvasWidthByPixel);
    f.Read("minCanvasHeightByPixel", minCanvasHeightByPixel);
    f.Read("cameraDistance", cameraDistance);
    f.Read("swordOffset", swordOffset);
    f.Read("rotationRadius", rotationRadius);
    f.Read("rotationK", rotationK);
    f.Read("rotationD", rotationD);
    f.Read("rotationDownD", rotationDownD);
    f.ReadRef("canvas", canvas);
    f.ReadRef("swordRoot", swordRoot);
    f.ReadRef("contentsRoot", contentsRoot);
    f.ReadRef("acceptButton", acceptButton);
    f.ReadRef("declineButton", declineButton);
    f.ReadRef("crystal", crystal);
    f.ReadRef("itemNameText", itemNameText);
    f.ReadRef("captionText", captionText);
    f.Read("unlockedCaption", unlockedCaption);
    f.Read("unlockSoundName", unlockSoundName);
    f.Read("unlockedShowSeconds", unlockedShowSeconds);
    // Written as a negated comparison so that a NaN is replaced too.
    if (!(canvasWidthByPixel > 0.0f)) {
        Log::Errorf("{}: NewSwordUi canvasWidthByPixel must be above 0; using 720", f.source());
        canvasWidthByPixel = 720.0f;
    }
}

namespace {
std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

// A sword name takes precedence: "Katana" gives "NEW SWORD: KATANA", and the material name is then
// not used.
std::string NewSwordUi::OfferName(const std::string& swordName, const std::string& bladeMaterialName) {
    if (!swordName.empty())
        return "NEW SWORD: " + Upper(swordName);
    return "NEW COLOUR: " + Upper(Crystal::ColorName(bladeMaterialName));
}

// Shows a sword if the template can be created under swordRoot and has a Sword component; in every
// other case the crystal stands for the blade colour.
void NewSwordUi::ShowItem(const std::string& swordPrefab, const MaterialPtr& bladeMaterial) {
    GameObject* model = swordPrefab.empty() || !swordRoot
                            ? nullptr
                            : Templates::Instantiate(swordPrefab, swordRoot->transform());
    sword_ = model ? model->GetComponent<Sword>() : nullptr;
    if (Sword* sword = sword_.Get()) {
        Transform* t = model->transform();
        t->SetLocalPosition(swordOffset);
        t->SetLocalScale({swordScale, swordScale, swordScale});
        t->SetLocalRotation(Quat::Identity());
        SelectionLook::DrawOnTop(*model);
        sword->ManualStart(bladeMaterial, nullptr);
        if (crystal)
            crystal->gameObject()->SetActive(false);
        if (itemNameText)
            itemNameText->text = OfferName(model->name, "");
        return;
    }
    // The template had no Sword component, so its instance is removed before the crystal takes its
    // place.
    if (model)
        GameObject::Destroy(model);
    if (crystal) {
        crystal->gameObject()->SetActive(true);
        SelectionLook::DrawOnTop(*crystal->gameObject());
        crystal->SetColor(bladeMaterial);
    }
    if (itemNameText)
        itemNameText->text = OfferName("", bladeMaterial ? bladeMaterial->name : std::string());
}

// The granted reward: the buttons go, the caption says so and the unlock sound plays while the item spins
// on for a moment.
Routine NewSwordUi::CoShowUnlocked() {
    if (acceptButton)
        acceptButton->gameObject()->SetActive(false);
    if (declineButton)
        declineButton->gameObject()->SetActive(false);
    if (captionText)
        captionText->text = unlockedCaption;
    if (Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance(); sound && !unlockSoundName.empty())
        sound->PlaySe(unlockSoundName);
    // ManualUpdate has to be called here because CoShow's own loop is suspended while it awaits
    // this routine. A duration of 0 or less skips the wait.
    for (float shown = 0.0f; shown < unlockedShowSeconds; shown += Time::deltaTime()) {
        ManualUpdate(camera_, Time::deltaTime());
        co_await Routine::NextFrame();
    }
}

// The name and material are taken by value because the coroutine runs on after the caller's
// arguments may be gone. The camera and service are kept as bare pointers and must stay alive
// until it ends.
Routine NewSwordUi::CoShow(Camera* camera, Oxnar::HyperCasual::SystemService* systemService,
                           std::string swordPrefab, MaterialPtr bladeMaterial) {
    camera_ = camera;
    systemService_ = systemService;
    if (canvas)
        canvas->worldCamera = camera;
    ShowItem(swordPrefab, bladeMaterial);
    if (Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance(); sound && !unlockSoundName.empty())
        sound->Preload(unlockSoundName);  // ready by the time the reward is granted
    // A slow starting spin in radians per second, so the item already turns before the first drag.
    swordAngularVelocity_ = {0.2f, 0.2f, 0.2f};
    swordRotation_ = Quat::AngleAxis(45.0f, Vec3::Forward());
    if (acceptButton)
        acceptButton->ManualStart([this] { OnDownAccept(); }, false, "", Oxnar::SoundManager::Instance());
    if (declineButton)
        declineButton->ManualStart([this](const std::string& m) { OnDownDecline(m); });
    while (!gotten_ && !declined_) {
        // Checked ahead of the back key, so once the offer is accepted the reward's outcome is
        // settled before a decline can be read.
        if (accepted_) {
            if (systemService_)
                co_await systemService_->CoShowRewarded();
            if (systemService_ && systemService_->LastRewardedReceived()) {
                Log::Info("Rewarded Received.");
                gotten_ = true;
                co_await CoShowUnlocked();
            } else {
                // No reward came, so the button and the flag are reset and the offer stays open
                // for another try. The loop then goes on to an ordinary frame.
                if (acceptButton)
                    acceptButton->Reset();
                accepted_ = false;
            }
        } else if (Input::GetBackKeyDown()) {
            Log::Info("NewSwordUi: declined with the back key");
            OnDownDecline("Back");  // as the decline button does
        } else {
            ManualUpdate(camera_, Time::deltaTime());
            co_await Routine::NextFrame();
        }
    }
}

// Advances the rotation by one frame, first damping the angular velocity and then applying it.
// While the item is held, rotationDownD replaces rotationD as the damping rate.
void NewSwordUi::Spin(float dt) {
    float d = down_ ? rotationDownD : rotationD;
    // With a rate of 2, a frame of 0.016 seconds keeps 0.968 of the speed. A frame of 1 second
    // would give -1, and the clamp turns that into a stop instead of a reversed spin.
    swordAngularVelocity_ = swordAngularVelocity_ * std::clamp(1.0f - d * dt, 0.0f, 1.0f);
    Vec3 w = swordAngularVelocity_ * dt;
    Quat q = swordRotation_;
    // One Euler step, q + 0.5 * (w, 0) * q. The velocity multiplies from the left, so its axes are
    // those of the holder's parent, not of the turning item.
    Quat n{q.x + 0.5f * (w.x * q.w + w.y * q.z - w.z * q.y), q.y + 0.5f * (w.y * q.w + w.z * q.x - w.x * q.z),
           q.z + 0.5f * (w.z * q.w + w.x * q.y - w.y * q.x),
           q.w + 0.5f * (-w.x * q.x - w.y * q.y - w.z * q.z)};
    float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z + n.w * n.w);
    // The step slightly lengthens the quaternion, so it is scaled back to unit length each frame.
    // A length near zero cannot be divided by and falls back to no rotation.
    if (len < std::numeric_limits<float>::min()) {
        n = Quat::Identity();
    } else {
        n = {n.x / len, n.y / len, n.z / len, n.w / len};
    }
    swordRotation_ = n;
    if (swordRoot)
        swordRoot->transform()->SetLocalRotation(n);
}

void NewSwordUi::ManualUpdate(Camera* camera, float dt) {
    Spin(dt);
    if (camera && camera->transform()) {
        WorldCanvasPlacement::Place(*camera, canvasWidthByPixel, minCanvasHeightByPixel, cameraDistance,
                                    Quat::Identity(), *transform(),
                                    canvas ? canvas->rectTransform() : nullptr, contentsRoot);
    }
    // Readiness is passed on every update because it can change while the offer is open; without a
    // service it is false.
    if (acceptButton)
        acceptButton->ManualUpdate(systemService_ && systemService_->RewardedReady(), dt);
    if (Sword* sword = sword_.Get())
        sword->ManualUpdate(dt);
}

void NewSwordUi::OnDownAccept() {
    Log::Info("Rewarded Accepted");
    accepted_ = true;
}

void NewSwordUi::OnDownDecline(const std::string&) {
    declined_ = true;
}

void NewSwordUi::OnPointerDown(PointerEventData&) {
    down_ = true;
}

void NewSwordUi::OnPointerUp(PointerEventData&) {
    down_ = false;
}

// Treats the item as a sphere of the given radius around c and returns the angular velocity that
// moves the grabbed point along with the drag. The drag is taken along the world's x and y axes,
// which match the screen's for a camera looking along z without roll.
Vec3 NewSwordUi::DragSpin(const Vec3& o, const Vec3& d, const Vec3& c, float radius, Vec2 delta, float side,
                          float gain) {
    float a = Vec3::Dot(d, d);
    Vec3 oc = o - c;
    float b = 2.0f * Vec3::Dot(oc, d);
    float k = Vec3::Dot(oc, oc) - radius * radius;
    // A ray without direction, a ray that misses the sphere or a screen without size gives no
    // spin. The first two would otherwise reach the quadratic with a zero divisor or a negative
    // root.
    if (a == 0.0f || b * b - 4.0f * a * k < 0.0f || !(side > 0.0f))
        return {};
    float t0 = 0.0f, t1 = 0.0f;
    Oxnar::Equations::SolveQuadratic(t0, t1, a, b, k);
    // The smaller root is the side facing the ray's origin; a point on the far side would turn the
    // item against the drag.
    float t = std::min(t0, t1);
    Vec3 h = o + d * t - c;
    // Measured as a share of the screen, so the same sweep spins alike at different resolutions:
    // 54 pixels on a side of 1080 is 0.05.
    Vec2 m = delta / side;
    Vec3 n = Vec3{m.x, m.y, 0.0f}.Normalized();
    // For a grab at (0, 0, -1) and a drag to the right, the axis is (0, -1, 0), which carries the
    // near face to the right. Normalizing it makes the speed depend on the drag's length and gain,
    // not on where the sphere was grabbed.
    Vec3 axis = Vec3::Cross(h, n).Normalized();
    return axis * (m.Magnitude() * gain);
}

void NewSwordUi::OnDrag(PointerEventData& e) {
    if (!camera_ || !swordRoot)
        return;
    Ray ray = camera_->ScreenPointToRay(e.position);
    float side = static_cast<float>(std::max(Screen::width(), Screen::height()));
    Vec3 spin = DragSpin(ray.origin, ray.direction, swordRoot->transform()->position(), rotationRadius,
                         e.delta, side, rotationK);
    // The spin turns the holder in its parent's frame; the grab and the drag are seen in the world.
    const Transform* frame = swordRoot->transform()->parent();
    // Added rather than assigned, so successive drag events build up speed and the damping in Spin
    // wears it down.
    swordAngularVelocity_ += frame ? frame->InverseTransformDirection(spin) : spin;
}
