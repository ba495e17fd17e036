#pragma once

#include <string>

#include "platform/ui/Graphic.h"

struct Sprite;

// A sprite of the user-interface atlas drawn over the element's rectangle, tinted by the colour. No sprite
// fills the rectangle with the colour. Simple stretches the sprite; Sliced keeps its borders at their pixel
// size (rounded buttons of any size); Filled shows fillAmount of it from the left.
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };

    const Sprite* sprite = nullptr;
    Type type = Type::Simple;
    float fillAmount = 1.0f;
    // Simple sprites keep their width-to-height ratio, centred in the rectangle.
    bool preserveAspect = false;
    // Canvas units per sprite pixel for sliced borders.
    float pixelsPerUnit = 1.0f;

    // The atlas sprite by name; none (logged) when it does not exist.
    void SetSprite(const std::string& name);
    // The rectangle takes the sprite's size.
    void SetNativeSize();

    void PopulateMesh(const Rect& rect, UiVertexList& out) const override;

    // Fields: sprite (a sprite name), imageType ("Simple" | "Sliced" | "Filled"), fillAmount, preserveAspect,
    // pixelsPerUnit, nativeSize (true: take the sprite's size), and those of Graphic.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

private:
    void PopulateShape(const Rect& rect, UiVertexList& out) const;
    void Simple(const Rect& rect, UiVertexList& out) const;
    void Sliced(const Rect& rect, UiVertexList& out) const;
    void Filled(const Rect& rect, UiVertexList& out) const;
    bool nativeSizeOnCreate_ = false;
};
