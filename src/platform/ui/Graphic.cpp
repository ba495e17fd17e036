#include "platform/ui/Graphic.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return GetComponentInParent<Canvas>();
}

void Graphic::Configure(FieldReader& fields) {
    fields.Read("color", color);
    fields.Read("enabled", enabled);
    fields.Read("raycastTarget", raycastTarget);
}

void Graphic::OnCreated() {
    // Every element has a rectangle; one left out of a template gets the default 100 x 100.
    if (gameObject() && !GetComponent<RectTransform>())
        gameObject()->AddComponent<RectTransform>();
}
