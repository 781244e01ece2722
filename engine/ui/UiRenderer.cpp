/*
 * Draws a UiFrame through Dear ImGui: one undecorated window per run of elements sharing a canvas,
 * holding each element's images, then the parts of its control, then its labels. Draw first stores
 * the pixel-to-point scale, the screen height and the clock, which DrawElement needs to convert
 * and animate. Rectangles arrive in pixels with Y up and become points with Y down. Plain shapes
 * use ImGui's primitives; stars and partial radial fills are cut by rays from the centre into
 * triangle fans. Because Draw opens ImGui windows, it must run between ImGui's NewFrame and
 * Render.
 */
#include "engine/ui/UiRenderer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFonts.h"
#include "engine/ui/UiFrame.h"

namespace engine {
namespace {

// A full turn in radians; angles below start at the top and grow clockwise.
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
constexpr Color kTrack{0.22f, 0.22f, 0.22f, 0.85f};
constexpr Color kInk{0.1f, 0.1f, 0.1f, 1.0f};
constexpr Color kSelection{0.25f, 0.5f, 1.0f, 1.0f};  // behind selected text

/// An element's rectangle in ImGui's space: points, origin top left, +Y down.
struct Box {
    ImVec2 min;
    ImVec2 max;
    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
    ImVec2 Center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

ImU32 ToImGui(Color c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
// Multiplies alpha as well, so tinting by opaque white changes nothing and a translucent state
// colour also fades the image.
Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Scales the existing alpha instead of replacing it: 0.5 on a colour with alpha 0.8 gives 0.4.
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// --- Shapes --------------------------------------------------------------------------------------------

/// The shape's outline, going round clockwise on screen; every shape is star-shaped about the box centre.
std::vector<ImVec2> Outline(ImageShape shape, const Box& box, float cornerRadius) {
    // BoundaryAt relies on the star shape: a ray from the centre crosses the outline at one place,
    // so a single distance per angle describes the whole shape.
    std::vector<ImVec2> points;
    const ImVec2 c = box.Center();
    switch (shape) {
        case ImageShape::Rectangle:
            points = {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}};
            break;
        case ImageShape::RoundedRectangle: {
            // The radius can't exceed half the shorter side, or opposite arcs would overlap: a 100
            // by 40 box with radius 30 gets 20. The box must not have a negative size, since
            // std::clamp needs its lower bound at or below its upper one.
            const float r = std::clamp(cornerRadius, 0.0f, std::min(box.Width(), box.Height()) * 0.5f);
            // Listed in sweep order (top right, bottom right, bottom left, top left), so that
            // corner times a quarter turn is the angle where that arc starts.
            const ImVec2 centres[4] = {{box.max.x - r, box.min.y + r}, {box.max.x - r, box.max.y - r},
                                       {box.min.x + r, box.max.y - r}, {box.min.x + r, box.min.y + r}};
            for (int corner = 0; corner < 4; ++corner)
                for (int i = 0; i <= 8; ++i) {
                    // Each corner sweeps a quarter turn, starting at the top right one pointing up.
                    const float a = (static_cast<float>(corner) + static_cast<float>(i) / 8.0f) * kTau / 4.0f;
                    // Both ends of each arc are included, giving 9 points a corner and 36 in all.
                    // The straight sides are simply the edges between one arc's last point and the
                    // next one's first.
                    points.push_back({centres[corner].x + r * std::sin(a), centres[corner].y - r * std::cos(a)});
                }
            break;
        }
        case ImageShape::Circle: {
            // In a box that isn't square the circle keeps its shape, fitted to the shorter side
            // and centred.
            const float r = std::min(box.Width(), box.Height()) * 0.5f;
            for (int i = 0; i < 96; ++i) {
                const float a = kTau * static_cast<float>(i) / 96.0f;
                points.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
            }
            break;
        }
        case ImageShape::Star: {
            const float outer = std::min(box.Width(), box.Height()) * 0.5f;
            for (int i = 0; i < 10; ++i) {
                // Even points are the tips and odd ones the notches, 36 degrees apart, with the
                // first tip pointing straight up.
                const float r = i % 2 == 0 ? outer : outer * 0.45f;
                const float a = kTau * static_cast<float>(i) / 10.0f;
                points.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
            }
            break;
        }
    }
    return points;
}

/// Where a ray from the centre at `angle` (clockwise from up) leaves the outline.
ImVec2 BoundaryAt(const std::vector<ImVec2>& outline, ImVec2 c, float angle) {
    // Y grows downwards here, so up is the negative cosine: angle 0 gives (0, -1) and a quarter
    // turn gives (1, 0), to the right.
    const ImVec2 d{std::sin(angle), -std::cos(angle)};
    float nearest = FLT_MAX;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const ImVec2 a = outline[i];
        const ImVec2 b = outline[(i + 1) % outline.size()];
        const ImVec2 e{b.x - a.x, b.y - a.y};
        // Solves c + t*d = a + u*e with cross products: t is the distance along the ray (d has
        // length 1) and u the position along the edge, 0 at a and 1 at b.
        const float denom = d.x * e.y - d.y * e.x;
        // Skips edges parallel to the ray and edges of no length, which occur where two rounded
        // corners meet; dividing by their near-zero cross product would give meaningless
        // distances.
        if (std::abs(denom) < 1e-9f) continue;
        const ImVec2 ac{a.x - c.x, a.y - c.y};
        const float t = (ac.x * e.y - ac.y * e.x) / denom;
        const float u = (ac.x * d.y - ac.y * d.x) / denom;
        // A negative t lies behind the centre. The small slack on u keeps a ray aimed exactly at a
        // corner from slipping between the two edges that share it through rounding.
        if (t >= 0.0f && u >= -1e-4f && u <= 1.0f + 1e-4f) nearest = std::min(nearest, t);
    }
    // With no edge hit, the result falls back to the centre instead of a point FLT_MAX away.
    if (nearest == FLT_MAX) nearest = 0.0f;
    return {c.x + d.x * nearest, c.y + d.y * nearest};
}

float AngleOf(ImVec2 p, ImVec2 c) {
    // The inverse of the sine and negative cosine pair used for directions. atan2 yields -pi to
    // pi, so the left half comes out negative and is moved up by a turn, giving 0 up to a full
    // turn.
    float a = std::atan2(p.x - c.x, -(p.y - c.y));
    return a < 0.0f ? a + kTau : a;
}

/// The part of the shape swept clockwise from the top through `fill` of a turn, as a triangle fan from the
/// centre. The outline's corners are fan points too, so straight edges stay straight.
void FillSweep(ImDrawList& list, const std::vector<ImVec2>& outline, ImVec2 c, float fill, ImU32 colour) {
    // A fill of 0 or less leaves nothing to draw, and one above 1 is a single full turn, so the
    // fan never overlaps itself.
    const float end = kTau * std::clamp(fill, 0.0f, 1.0f);
    if (end <= 0.0f || outline.size() < 3) return;
    // For a square at fill 0.25, the sweep ends at 90 degrees. The corner at 45 degrees coincides
    // with a regular step and is merged, leaving 33 angles: 32 triangles, 96 indices and 34
    // vertices counting the centre.
    std::vector<float> angles{0.0f, end};
    for (const ImVec2& p : outline)
        if (float a = AngleOf(p, c); a > 0.0f && a < end) angles.push_back(a);
    // Regular steps between the corners keep curved outlines smooth, at most 128 to a turn.
    for (float a = 0.0f; a < end; a += kTau / 128.0f) angles.push_back(a);
    // The fan joins neighbouring angles, so they must be in order; sorting also puts near-equal
    // ones side by side, which std::unique needs to drop them and avoid sliver triangles.
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end(), [](float x, float y) { return y - x < 1e-5f; }), angles.end());
    if (angles.size() < 2) return;

    const int triangles = static_cast<int>(angles.size()) - 1;
    // Untextured triangles still sample the font atlas, so every vertex points at its white pixel
    // to show the plain colour.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // The reserved counts must match exactly what is written below: three indices per triangle,
    // and one vertex per angle plus the centre.
    list.PrimReserve(triangles * 3, static_cast<int>(angles.size()) + 1);
    // Read after PrimReserve, which may restart vertex numbering when 16-bit indices run out, and
    // before PrimWriteVtx, which advances the counter.
    const auto first = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    list.PrimWriteVtx(c, uv, colour);
    for (float a : angles) list.PrimWriteVtx(BoundaryAt(outline, c, a), uv, colour);
    // Vertex first is the centre and the rim starts at first + 1, so triangle i spans the centre
    // and rim points i and i + 1.
    for (int i = 0; i < triangles; ++i) {
        list.PrimWriteIdx(first);
        list.PrimWriteIdx(static_cast<ImDrawIdx>(first + 1 + i));
        list.PrimWriteIdx(static_cast<ImDrawIdx>(first + 2 + i));
    }
}

void DrawShape(ImDrawList& list, ImageShape shape, const Box& box, float cornerRadius, Color color, bool radial,
               float fill) {
    // Turning away empty boxes here also keeps the upper bound of the radius clamps from going
    // negative.
    if (color.a <= 0.0f || box.Width() <= 0.0f || box.Height() <= 0.0f) return;
    const ImU32 colour = ToImGui(color);
    // A radial fill of 1 or more is the whole shape and takes the ordinary path below.
    if (radial && fill < 1.0f) {
        FillSweep(list, Outline(shape, box, cornerRadius), box.Center(), fill, colour);
        return;
    }
    switch (shape) {
        case ImageShape::Rectangle: list.AddRectFilled(box.min, box.max, colour); break;
        case ImageShape::RoundedRectangle:
            list.AddRectFilled(box.min, box.max, colour,
                               std::clamp(cornerRadius, 0.0f, std::min(box.Width(), box.Height()) * 0.5f),
                               ImDrawFlags_RoundCornersAll);
            break;
        case ImageShape::Circle:
            list.AddCircleFilled(box.Center(), std::min(box.Width(), box.Height()) * 0.5f, colour, 0);
            break;
        // A star is concave, so it is drawn as a full sweep from its centre, where the triangles
        // cannot spill across the notches.
        case ImageShape::Star: FillSweep(list, Outline(shape, box, cornerRadius), box.Center(), 1.0f, colour); break;
    }
}

// --- Text ----------------------------------------------------------------------------------------------

void DrawText(ImDrawList& list, ImFont* font, float size, const Box& box, std::string_view text, TextAlign align,
              Color color) {
    if (!font || text.empty() || size <= 0.0f || color.a <= 0.0f) return;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t newline = text.find('\n', start);
        // Empty lines are kept, so "a\n" counts as two lines and sits half a line higher than "a".
        lines.push_back(text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start));
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    const ImU32 colour = ToImGui(color);
    // Centres the block vertically with lines one font size apart: three lines of size 20 around y
    // = 100 start at 70, 90 and 110.
    float y = box.Center().y - size * static_cast<float>(lines.size()) * 0.5f;
    for (std::string_view line : lines) {
        // Measured without wrapping. The end pointer is passed because a line is a view into the
        // text and has no terminator of its own.
        const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line.data(), line.data() + line.size()).x;
        const float x = align == TextAlign::Left    ? box.min.x
                        : align == TextAlign::Right ? box.max.x - width
                                                    : box.Center().x - width * 0.5f;
        list.AddText(font, size, {x, y}, colour, line.data(), line.data() + line.size());
        y += size;
    }
}

}  // namespace

void UiRenderer::Draw(const UiFrame& frame, Vec2 scale, double now) {
    // Later code divides by both scales, so a zero or negative one counts as 1.
    pixelsPerPoint = {scale.x > 0.0f ? scale.x : 1.0f, scale.y > 0.0f ? scale.y : 1.0f};
    screenHeight = frame.ScreenSize().y;
    // Drives the input caret, which shows during the first half of each second.
    seconds = now;

    // Elements come canvas by canvas; each canvas gets its own window so the stacking follows sortOrder.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // [first, last) per canvas
    // Grouping relies on a canvas's elements being adjacent: canvases A, A, B give the ranges [0,
    // 2) and [2, 3).
    const auto& elements = frame.Elements();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (ranges.empty() || elements[ranges.back().first].canvas != elements[i].canvas)
            ranges.emplace_back(i, i + 1);
        else
            ranges.back().second = i + 1;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // NoInputs matters most: these windows cover the whole viewport and would otherwise take the
    // mouse from other ImGui windows.
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // Topmost canvas first: each is sent to the back in turn, so the lowest sortOrder ends up behind all.
    for (std::size_t r = ranges.size(); r-- > 0;) {
        ImGui::SetNextWindowPos(viewport->Pos);
        ImGui::SetNextWindowSize(viewport->Size);
        // Everything after ## is identity only. The range's index makes the name unique within the
        // frame.
        const std::string name = "##canvas" + std::to_string(r);
        ImGui::Begin(name.c_str(), nullptr, kFlags);
        ImDrawList& list = *ImGui::GetWindowDrawList();
        for (std::size_t i = ranges[r].first; i < ranges[r].second; ++i) DrawElement(list, elements[i]);
        // Must come before End, while the current window is still this canvas's.
        ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
        ImGui::End();
    }
    ImGui::PopStyleVar(2);
}

void UiRenderer::DrawElement(ImDrawList& list, const UiElement& element) {
    const UiRect px = element.PixelRect();
    // Flipping Y swaps the edges, so the top comes from max.y: on a 1000 pixel screen at 2 pixels
    // a point, y from 100 to 300 becomes 350 to 450.
    const Box box{{px.min.x / pixelsPerPoint.x, (screenHeight - px.max.y) / pixelsPerPoint.y},
                  {px.max.x / pixelsPerPoint.x, (screenHeight - px.min.y) / pixelsPerPoint.y}};
    // Converts canvas lengths such as font sizes and corner radii to points: 3 pixels a unit at 2
    // pixels a point is 1.5.
    const float pointsPerUnit = element.scale / pixelsPerPoint.y;
    const SceneObject& object = *element.object;
    const Selectable* control = nullptr;
    for (const Selectable* candidate : object.FindComponents<Selectable>())
        if (candidate->Enabled()) {
            // The first enabled control alone decides the tint and the parts drawn; later ones on
            // the same object are ignored.
            control = candidate;
            break;
        }
    const Color controlColor = control ? control->CurrentColor() : Color{1.0f, 1.0f, 1.0f, 1.0f};

    bool hasImage = false;
    for (const Image* image : object.FindComponents<Image>()) {
        if (!image->Enabled()) continue;
        // Remembered so that input fields and buttons draw their own background only when no
        // enabled image supplies one.
        hasImage = true;
        // A control tints the image it sits on with the colour of its state.
        const Color color = control ? Times(image->color, controlColor) : image->color;
        Box shape = box;
        if (image->fillMethod == FillMethod::Horizontal)
            shape.max.x = box.min.x + box.Width() * std::clamp(image->fillAmount, 0.0f, 1.0f);
        DrawShape(list, image->shape, shape, image->cornerRadius * pointsPerUnit, color,
                  image->fillMethod == FillMethod::Radial360, image->fillAmount);
    }

    // Without a control each cast yields null, so the whole chain is skipped and only images and
    // labels are drawn.
    if (const auto* slider = dynamic_cast<const Slider*>(control)) {
        const float h = box.Height();
        const Box track{{box.min.x, box.Center().y - h * 0.2f}, {box.max.x, box.Center().y + h * 0.2f}};
        // The knob's centre: a box from 100 to 300 at a quarter of the range puts it at 150. At
        // either end, half the knob reaches past the box.
        const float x = box.min.x + box.Width() * slider->NormalizedValue();
        DrawShape(list, ImageShape::RoundedRectangle, track, h * 0.2f, kTrack, false, 1.0f);
        // At the minimum this part has no width and DrawShape draws nothing.
        DrawShape(list, ImageShape::RoundedRectangle, {track.min, {x, track.max.y}}, h * 0.2f, controlColor, false, 1.0f);
        list.AddCircleFilled({x, box.Center().y}, h * 0.5f, ToImGui(controlColor), 0);
        list.AddCircle({x, box.Center().y}, h * 0.5f, ToImGui(WithAlpha(kInk, 0.5f)), 0, 1.5f);
    } else if (const auto* toggle = dynamic_cast<const Toggle*>(control)) {
        const float side = std::min(box.Width(), box.Height());
        // The box is a square as tall as the shorter side allows, held to the left edge and
        // centred vertically.
        const Box check{{box.min.x, box.Center().y - side * 0.5f}, {box.min.x + side, box.Center().y + side * 0.5f}};
        DrawShape(list, ImageShape::RoundedRectangle, check, side * 0.15f, controlColor, false, 1.0f);
        if (toggle->IsOn()) {
            const float inset = side * 0.25f;
            DrawShape(list, ImageShape::RoundedRectangle, {{check.min.x + inset, check.min.y + inset},
                                                           {check.max.x - inset, check.max.y - inset}},
                      side * 0.08f, kInk, false, 1.0f);
        }
    } else if (const auto* field = dynamic_cast<const InputField*>(control)) {
        if (!hasImage) DrawShape(list, ImageShape::RoundedRectangle, box, box.Height() * 0.15f, controlColor, false, 1.0f);
        // Proportions follow the height: a field 50 points high gets text of size 30 and 10 points
        // of padding at each side.
        const float size = box.Height() * 0.6f;
        const float pad = box.Height() * 0.2f;
        const Box inner{{box.min.x + pad, box.min.y}, {box.max.x - pad, box.max.y}};
        const bool empty = field->Text().empty();
        // Fonts are chosen by pixels while drawing sizes are in points, hence the conversion.
        ImFont* font = fonts.ForPixelSize(size * pixelsPerPoint.y);
        const std::string& text = field->Text();
        // Width of the text's first bytes, so the count must not exceed the text's length; callers
        // clamp it where needed. Without a font it is 0.
        const auto widthTo = [&](std::size_t bytes) {
            return font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + bytes).x : 0.0f;
        };
        // A text longer than the field scrolls so that the caret stays in sight; the rest is clipped at the edges.
        const float caretX = widthTo(std::min(field->Caret(), text.size()));
        // The 2 points leave room for the caret line: with an inner width of 100 and the caret at
        // 130, the text moves left by 32 and the caret is drawn at 99.
        const float scroll = std::max(0.0f, caretX - inner.Width() + 2.0f);
        list.PushClipRect({inner.min.x, box.min.y}, {inner.max.x + 2.0f, box.max.y}, true);
        if (field->HasSelection() && field->IsFocused()) {
            // The anchor may lie on either side of the caret, so the two are put in order first.
            // The highlight is drawn before the text to stay behind it.
            const std::size_t from = std::min(field->SelectionStart(), field->Caret());
            const std::size_t to = std::min(std::max(field->SelectionStart(), field->Caret()), text.size());
            list.AddRectFilled({inner.min.x - scroll + widthTo(from), box.Center().y - size * 0.55f},
                               {inner.min.x - scroll + widthTo(to), box.Center().y + size * 0.55f},
                               ToImGui(WithAlpha(kSelection, 0.45f)));
        }
        // Only the left edge moves with the scroll, as left-aligned text starts there; the
        // vertical extent is kept so the line stays centred.
        const Box shifted{{inner.min.x - scroll, inner.min.y}, {inner.max.x, inner.max.y}};
        DrawText(list, font, size, shifted, empty ? field->placeholder : text, TextAlign::Left,
                 empty ? WithAlpha(kInk, 0.5f) : kInk);
        // The caret blinks twice a second.
        if (field->IsFocused() && std::fmod(seconds, 1.0) < 0.5 && font) {
            const float x = inner.min.x - scroll + caretX + 1.0f;
            list.AddLine({x, box.Center().y - size * 0.5f}, {x, box.Center().y + size * 0.5f}, ToImGui(kInk),
                         std::max(1.0f, 2.0f / pixelsPerPoint.x));
        }
        // Balances the PushClipRect above; otherwise the labels below and later elements in this
        // window would be clipped to the field.
        list.PopClipRect();
    } else if (dynamic_cast<const Button*>(control) && !hasImage) {
        DrawShape(list, ImageShape::RoundedRectangle, box, box.Height() * 0.2f, controlColor, false, 1.0f);
    }

    for (const TextLabel* label : object.FindComponents<TextLabel>()) {
        if (!label->Enabled()) continue;
        // Labels come last and so lie over the images and control. A font size of 32 at 1.5 points
        // a unit is 48 points, and at 2 pixels a point the font is looked up for 96 pixels.
        const float size = label->fontSize * pointsPerUnit;
        DrawText(list, fonts.ForPixelSize(size * pixelsPerPoint.y), size, box, label->text, label->align, label->color);
    }
}

}  // namespace engine
