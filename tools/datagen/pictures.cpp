// Painting the game's pictures.
#include "tools/datagen/pictures.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/text_font.h"

namespace datagen {

namespace {

float sdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  // An approximation that is exact enough for soft highlights.
  float k = std::hypot((x - cx) / rx, (y - cy) / ry);
  // The offset is divided by each radius so the ellipse maps to a unit circle, and k - 1 is zero
  // exactly on the outline. Scaling by the smaller radius makes the value read short along the
  // longer axis: with rx 10, ry 5 and a point 20 to the right of centre, k is 2 and the result is
  // 5 where the true distance is 10, so soft edges spread wider there.
  return (k - 1) * std::min(rx, ry);
}

// Signed distance to a polygon (Inigo Quilez's even-odd form).
float sdPolygon(const std::vector<std::pair<float, float>>& v, float px, float py) {
  // d starts as the squared distance to the first vertex, and each edge can only lower it; s
  // starts at 1 (outside). v[0] is read, so the vertex list must not be empty.
  float d = (px - v[0].first) * (px - v[0].first) + (py - v[0].second) * (py - v[0].second);
  float s = 1;
  // j trails i, so the first pass pairs the last vertex with the first and the outline is closed.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
    float wx = px - v[i].first, wy = py - v[i].second;
    // t is the projection of the point onto the edge, clamped so the nearest point stays between
    // the edge's two ends.
    float t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    float bx = wx - ex * t, by = wy - ey * t;
    d = std::min(d, bx * bx + by * by);
    // An edge flips the sign when the horizontal line through the point straddles it and the point
    // lies on the matching side of it. An odd number of flips leaves s at -1, so the point is
    // inside.
    bool c1 = py >= v[i].second, c2 = py < v[j].second, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  // The result is negative inside and positive outside, with the size of the distance to the
  // nearest edge.
  return s * std::sqrt(d);
}

// A paint that ignores position.
Paint solid(Rgb c) {
  return [c](float, float) { return c; };
}

Paint vertical(Rgb top, Rgb bottom, float y0, float y1) {
  // Colours at or above y0 are top and at or below y1 are bottom, because the blend factor is
  // clamped to 0..1.
  return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

// A raised panel: soft shadow, bevelled frame with a light top edge.
void panel(Layer& l, const Box& b, float radius) {
  // The same rounded frame moved by (dx, dy), so the shadow is the panel's own outline 6 pels
  // lower.
  auto sd = [=](float dx, float dy) {
    return [=](float x, float y) { return sdRoundRect(x - dx, y - dy, b.x, b.y, b.w, b.h, radius); };
  };
  // Drawn first so everything else covers it. A softness of 10 spreads the edge over about 10
  // pels, from full cover 5 pels inside to none 5 pels outside, at 55% strength.
  l.shape(sd(0, 6), solid(rgb(5, 4, 18)), 0.55f, 10.f);
  // The outer frame. The face drawn next is inset 2 pels, so this frame shows as a 2-pel bevel
  // ring.
  l.shape(sd(0, 0), vertical(rgb(74, 72, 136), rgb(44, 40, 92), b.y, b.bottom()));
  l.shape([=](float x, float y) { return sdRoundRect(x, y, b.x + 2, b.y + 2, b.w - 4, b.h - 4, radius - 2); },
          vertical(rgb(58, 56, 112), rgb(36, 32, 76), b.y, b.bottom()));
  // max of two distances is their intersection. The second term is negative only where y < b.y +
  // 3.5, so only a thin strip along the top of the frame is lit.
  l.shape([=](float x, float y) {
    return std::max(sdRoundRect(x, y, b.x + 1, b.y + 1, b.w - 2, b.h - 2, radius - 1), -(y - b.y - 3.5f));
  }, solid(rgb(170, 170, 240)), 0.35f);
}

// A sunken area with a flat floor of the given colour.
void well(Layer& l, const Box& b, float radius, Rgb floor) {
  // Drawn 1 pel lower and under the floor, so only its bottom row shows below the floor as a light
  // lip.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, b.x, b.y + 1, b.w, b.h, radius); },
          solid(rgb(120, 118, 190)), 0.45f);  // light lower rim
  // The floor sits on the rim, so the rim shows only where the two do not overlap.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, b.x, b.y, b.w, b.h, radius); }, solid(floor));
  // Inner shadow along the top edge.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, b.x, b.y, b.w, b.h, radius); },
          solid(rgb(0, 0, 0)), 1.f, 1.f, b.x, b.y, b.right(), b.y + 4);
  // Floor is laid back over the black top strip, one row at a time, at 0.35, 0.55, 0.75 and 0.95.
  // The first row stays darkest and the fourth is nearly floor colour, so the shadow fades
  // downward.
  for (int i = 0; i < 4; ++i)
    l.shape([=](float x, float y) { return sdRoundRect(x, y, b.x, b.y, b.w, b.h, radius); },
            solid(floor), 0.35f + 0.2f * i, 1.f, b.x, b.y + i, b.right(), b.y + i + 1);
}

// The text starts half its width left of cx. The last argument grows with scale and never drops
// below 1: scale 2 gives 1 and scale 6 gives 3.
void centredText(Layer& l, std::string_view text, float cx, float y, int scale, const Paint& paint) {
  drawTextShadowed(l, text, cx - textWidth(text, scale) / 2.f, y, scale, paint, rgb(0, 0, 20), 0.6f,
                   std::max(1.f, scale * 0.5f));
}

}  // namespace

// Entry 0 is the dark colour used for holes. Out-of-range input is clamped, so 9 gives the colour
// of 7 and -1 gives entry 0.
Rgb cellColour(int colour) {
  static const Rgb colours[8] = {rgb(40, 40, 60),   rgb(232, 72, 72),   rgb(246, 134, 34), rgb(246, 222, 58),
                                 rgb(80, 196, 96),  rgb(46, 190, 206),  rgb(70, 112, 226), rgb(168, 96, 216)};
  return colours[std::clamp(colour, 0, 7)];
}

Rgb wellColour() { return rgb(20, 20, 42); }
Rgb displayColour() { return rgb(14, 14, 30); }

Picture24 makeBackground(const Layout& layout, const DigitFont& digits) {
  // fill makes every pel opaque, so each shape blended on top keeps alpha at 1 and the black
  // passed to flatten at the end never shows.
  Layer l(kScreenW, kScreenH);
  // Sky: a deep indigo gradient with two wide glows.
  l.fill([](float x, float y) {
    // The base runs from indigo at the top to purple at the bottom by y / kScreenH.
    Rgb c = mix(rgb(18, 22, 58), rgb(52, 26, 78), clamp01(y / kScreenH));
    // Gaussian weights with sigma 260 and 240. A weight is 1 at the glow's centre and about 0.61
    // one sigma away, so the teal glow adds up to 35% and the magenta one up to 30%.
    float g1 = std::exp(-((x - 120) * (x - 120) + (y - 40) * (y - 40)) / (2 * 260.f * 260.f));
    float g2 = std::exp(-((x - 720) * (x - 720) + (y - 560) * (y - 560)) / (2 * 240.f * 240.f));
    c = mix(c, rgb(40, 120, 150), 0.35f * g1);
    c = mix(c, rgb(170, 50, 120), 0.30f * g2);
    return c;
  });
  // Soft bokeh discs in the cells' colours.
  Rng rng(0x5EED1234u);
  // The seed is fixed, so the 46 discs land in the same places on every run.
  for (int i = 0; i < 46; ++i) {
    // Radii run from 6 to 40.
    float cx = rng.unit() * kScreenW, cy = rng.unit() * kScreenH, r = 6 + rng.unit() * 34;
    Rgb c = lighten(cellColour(1 + rng.below(7)), 0.2f);
    float a = 0.05f + 0.09f * rng.unit();
    // The clip box reaches r + 4 around the disc. With a softness of 3, cover is already zero 1.5
    // pels outside the edge, so nothing is cut off.
    l.shape([=](float x, float y) { return sdCircle(x, y, cx, cy, r); }, solid(c), a, 3.f,
            int(cx - r - 4), int(cy - r - 4), int(cx + r + 5), int(cy + r + 5));
  }
  // Faint dotted grid.
  for (int y = 12; y < kScreenH; y += 24)
    for (int x = 12; x < kScreenW; x += 24) l.blend(x, y, rgb(200, 200, 255), 0.08f);

  // Board panel and its well.
  const Box board = layout.boardBox();
  // The panel reaches 16 pels out from the board and the well 6, which leaves a 10-pel bevelled
  // border between them.
  const Box boardPanel = board.grown(16);
  // The panel goes on before the well so the well sits on top of it.
  panel(l, boardPanel, 18);
  well(l, board.grown(6), 8, wellColour());

  // Side panel around the displays and the buttons.
  std::vector<Box> side = {layout.displayBox("score", digits).grown(10),
                           layout.displayBox("highscore", digits).grown(10),
                           layout.at("but_new", kPushW, kPushH), layout.at("but_help", kPushW, kPushH),
                           layout.at("but_exit", kPushW, kPushH)};
  // Adds the seven colour buttons, but_color1 to but_color7.
  for (int i = 1; i <= 7; ++i)
    side.push_back(layout.at("but_color" + std::to_string(i), kColourButton, kColourButton));
  // Starts from the first box and grows to the union of all of them.
  Box sidePanel = side[0];
  for (const Box& b : side) {
    // The right and bottom edges are taken before x and y move, because right() and bottom()
    // depend on x and y.
    int r = std::max(sidePanel.right(), b.right()), bo = std::max(sidePanel.bottom(), b.bottom());
    sidePanel.x = std::min(sidePanel.x, b.x);
    sidePanel.y = std::min(sidePanel.y, b.y);
    sidePanel.w = r - sidePanel.x;
    sidePanel.h = bo - sidePanel.y;
  }
  // A 14-pel margin is added before the top and bottom are replaced by the board panel's.
  sidePanel = sidePanel.grown(14);
  // Both panels share their top and bottom edges.
  sidePanel.y = boardPanel.y;
  sidePanel.h = boardPanel.h;
  // Labels sit 30 - 6 = 24 pels above their frame's top.
  const int labelGap = 30;
  panel(l, sidePanel, 18);

  // Number displays with their labels.
  auto display = [&](const char* name, std::string_view label) {
    // The frame is 14 pels wider than the digits on each side and 5 pels taller at top and bottom.
    Box d = layout.displayBox(name, digits);
    Box frame{d.x - 14, d.y - 5, d.w + 28, d.h + 10};
    well(l, frame, 10, displayColour());
    centredText(l, label, d.x + d.w / 2.f, frame.y - labelGap + 6, 2,
                [](float, float) { return rgb(190, 205, 250); });
  };
  // The score display is labelled MOVES LEFT.
  display("score", "MOVES LEFT");
  display("highscore", "BEST");

  // Title over the board panel, a tag line over the side panel.
  const float titleY = (boardPanel.y - 7 * 6) / 2.f;
  // titleY centres text 7 rows high at scale 6 (42 pels) in the space above the board panel. A
  // panel top at 100 gives a titleY of 29.
  drawTextShadowed(l, "VANTREL", boardPanel.x + 4, titleY, 6,
                   [&](float, float y) {
                     // t runs 0..1 over the 42 text rows: light yellow to orange over the upper
                     // half, then orange to pink over the lower half.
                     float t = clamp01((y - titleY) / 42.f);
                     return t < 0.5f ? mix(rgb(255, 236, 150), rgb(255, 170, 90), t * 2)
                                     : mix(rgb(255, 170, 90), rgb(236, 90, 120), (t - 0.5f) * 2);
                   },
                   rgb(0, 0, 16), 0.7f, 3);
  // Seven chips after the title, one per colour.
  const float chipsX = boardPanel.x + 4 + textWidth("VANTREL", 6) + 22;
  // Chips sit 20 pels apart, starting 22 pels after the title's width.
  for (int i = 0; i < 7; ++i) {
    // titleY + 35 puts the chips near the bottom of the 42-pel-tall title.
    float cx = chipsX + i * 20 + 7, cy = titleY + 35;
    // A soft dark copy 1.5 pels lower acts as a drop shadow.
    l.shape([=](float x, float y) { return sdCircle(x, y, cx, cy + 1.5f, 7); }, solid(rgb(0, 0, 16)), 0.5f, 2.f);
    l.shape([=](float x, float y) { return sdCircle(x, y, cx, cy, 7); }, solid(cellColour(i + 1)));
    // A small half-strength white dot up and left of centre is the highlight.
    l.shape([=](float x, float y) { return sdCircle(x, y, cx - 2, cy - 2.5f, 2.5f); },
            solid(rgb(255, 255, 255)), 0.5f);
  }
  // The tag line is centred on the side panel, 22 pels below the title's top.
  centredText(l, "flood the board", sidePanel.x + sidePanel.w / 2.f, titleY + 22, 2,
              [](float, float) { return rgb(200, 200, 240); });
  return l.flatten([](int, int) { return rgb(0, 0, 0); });
}

Picture24 makeCell(int colour, int w, int h) {
  Layer l(w, h);
  // The corner radius is 20% of the shorter side, so a 40 x 32 cell gets 6.4.
  const float r = std::min(w, h) * 0.2f;
  // Colour 0 draws a hole instead of a gem.
  if (colour == 0) {
    // A hole: a dark socket with a faint lower rim.
    l.shape([=](float x, float y) { return sdRoundRect(x, y, 1, 1, w - 2.f, h - 2.f, r); },
            solid(rgb(56, 54, 100)));
    // The socket is 1 pel shorter than the light base, so the base shows only as a rim on the
    // bottom.
    l.shape([=](float x, float y) { return sdRoundRect(x, y, 1, 1, w - 2.f, h - 3.f, r); },
            vertical(rgb(4, 4, 12), rgb(14, 14, 30), 1, h - 2.f));
    l.shape([=](float x, float y) { return sdCircle(x, y, w / 2.f, h / 2.f, std::min(w, h) * 0.16f); },
            solid(rgb(34, 32, 64)), 0.8f);
    // Pels drawn too faintly become the key colour, and edges are blended against the well colour
    // they will sit on.
    return l.flattenKeyed([](int, int) { return wellColour(); });
  }
  const Rgb c = cellColour(colour);
  // Dark base first; the light layer is 1 pel narrower and shorter from the same corner, so dark
  // stays only on the right and bottom edges.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 1, 1, w - 2.f, h - 2.f, r); }, solid(darken(c, 0.45f)));
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 1, 1, w - 3.f, h - 3.f, r); }, solid(lighten(c, 0.55f)));
  // The face is 2.5 pels in, which leaves the light ring on the top and left as a bevel.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 2.5f, 2.5f, w - 5.f, h - 5.f, r - 1.5f); },
          vertical(lighten(c, 0.12f), darken(c, 0.16f), 2, h - 2.f));
  // Gloss over the upper half.
  l.shape([=](float x, float y) { return sdEllipse(x, y, w * 0.5f, h * 0.3f, w * 0.36f, h * 0.17f); },
          solid(rgb(255, 255, 255)), 0.28f, 2.f);
  // A specular spot up and left of centre, at 65%.
  l.shape([=](float x, float y) { return sdCircle(x, y, w * 0.28f, h * 0.25f, std::min(w, h) * 0.07f); },
          solid(rgb(255, 255, 255)), 0.65f);
  return l.flattenKeyed([](int, int) { return wellColour(); });
}

Picture24 makeColourButton(int colour, bool pressed, const Backdrop& backdrop) {
  // The button is square, kColourButton pels on a side.
  const int s = kColourButton;
  Layer l(s, s);
  const Rgb c = cellColour(colour);
  // The gem radius leaves 6 pels of margin for the glow ring at r + 5 and the shadow.
  const float cx = s / 2.f, cy = s / 2.f, r = s / 2.f - 6;
  if (pressed) {
    // The current colour: a glowing ring, the gem sunk a little.
    l.shape([=](float x, float y) { return sdCircle(x, y, cx, cy, r + 5); }, solid(rgb(255, 250, 220)), 0.25f, 3.f);
    // fabs of the distance minus 1.6 makes a ring 3.2 pels wide centred on radius r + 2.5.
    l.shape([=](float x, float y) { return std::fabs(sdCircle(x, y, cx, cy, r + 2.5f)) - 1.6f; },
            solid(rgb(255, 248, 214)));
  } else {
    // The circle is tested at y - 2, which moves it 2 pels down to serve as a drop shadow.
    l.shape([=](float x, float y) { return sdCircle(x, y - 2, cx, cy, r + 1); }, solid(rgb(0, 0, 10)), 0.55f, 3.f);
  }
  // A pressed gem sits 1 pel lower.
  const float dy = pressed ? 1.f : 0.f;
  l.shape([=](float x, float y) { return sdCircle(x, y, cx, cy + dy, r); }, solid(darken(c, 0.5f)));
  l.shape([=](float x, float y) { return sdCircle(x, y, cx, cy + dy, r - 1.5f); },
          [=](float x, float y) {
            // Radial shading from a point 5 pels left of and 6 above the centre, fully shifted at
            // 1.6 times the radius.
            float t = clamp01(std::hypot(x - (cx - 5), y - (cy + dy - 6)) / (r * 1.6f));
            // A raised gem runs from lightened to darkened; a pressed one from its own colour to
            // darker, which looks sunken.
            return pressed ? mix(c, darken(c, 0.35f), t) : mix(lighten(c, 0.35f), darken(c, 0.25f), t);
          });
  // The gloss ellipse is centred 0.45 r above the centre and is fainter when pressed.
  l.shape([=](float x, float y) { return sdEllipse(x, y, cx, cy + dy - r * 0.45f, r * 0.62f, r * 0.36f); },
          solid(rgb(255, 255, 255)), pressed ? 0.22f : 0.38f, 2.f);
  // A bright centre dot marks the current colour.
  if (pressed)
    l.shape([=](float x, float y) { return sdCircle(x, y, cx, cy + dy, 4.f); }, solid(rgb(255, 255, 255)), 0.9f);
  // Opaque over the backdrop, so soft edges blend with the background pels where the button goes.
  return l.flatten(backdrop);
}

Picture24 makePushButton(std::string_view label, Rgb accent, bool pressed, int w, int h,
                         const Backdrop& backdrop) {
  Layer l(w, h);
  const float r = 12, inset = 3;
  const float dy = pressed ? 2.f : 0.f;
  // The body leaves inset on top and bottom plus 2 pels for the shadow; h = 40 gives 32.
  const float bh = h - inset * 2 - 2;  // room for the shadow below
  // grow moves every edge outward, or inward when negative, and adjusts the corner radius to
  // match; dy moves a pressed body 2 pels down.
  auto body = [=](float ox, float oy, float grow) {
    return [=](float x, float y) {
      return sdRoundRect(x, y, inset - grow + ox, inset - grow + oy + dy, w - 2 * inset + 2 * grow,
                         bh + 2 * grow, r + grow);
    };
  };
  // Only a raised button casts a shadow, 2.5 pels below the body.
  if (!pressed) l.shape(body(0, 2.5f, 0), solid(rgb(0, 0, 12)), 0.6f, 2.5f);
  l.shape(body(0, 0, 0), solid(darken(accent, 0.55f)));
  // The face is 1.5 pels in from the dark rim. A pressed face is darker at the top, which reverses
  // the raised look.
  l.shape(body(0, 0, -1.5f), pressed ? vertical(darken(accent, 0.25f), accent, inset, inset + bh)
                                     : vertical(lighten(accent, 0.35f), darken(accent, 0.15f), inset, inset + bh));
  // The intersection keeps the gloss above 45% of the body's height.
  l.shape([=](float x, float y) { return std::max(body(0, 0, -2.5f)(x, y), y - (inset + dy + bh * 0.45f)); },
          solid(rgb(255, 255, 255)), pressed ? 0.08f : 0.18f);
  const int scale = 2;
  // The label is centred in the body, with the glyphs taken as 7 rows times the scale.
  const float tx = (w - textWidth(label, scale)) / 2.f, ty = inset + dy + (bh - 7 * scale) / 2.f;
  drawTextShadowed(l, label, tx, ty, scale, solid(pressed ? rgb(230, 230, 240) : rgb(255, 255, 255)),
                   darken(accent, 0.7f), 0.8f, 1.f);
  // Flattened over the backdrop, like the colour buttons.
  return l.flatten(backdrop);
}

// The arrow lies in a kCursorW x kCursorH picture.
Picture24 makeCursor() {
  Layer l(kCursorW, kCursorH);
  // The tip's outline starts at pel (1, 1), the hot spot.
  const std::vector<std::pair<float, float>> arrow = {{2.2f, 2.2f},  {2.2f, 21.f}, {6.6f, 16.7f}, {10.1f, 25.f},
                                                      {13.6f, 23.5f}, {10.2f, 15.3f}, {16.2f, 15.3f}};
  // Subtracting 1.2 grows the arrow by 1.2 pels for a dark outline.
  l.shape([&](float x, float y) { return sdPolygon(arrow, x, y) - 1.2f; }, solid(rgb(16, 12, 36)));
  // Adding 0.2 shrinks it slightly, so the dark outline stays visible around the white fill.
  l.shape([&](float x, float y) { return sdPolygon(arrow, x, y) + 0.2f; }, vertical(rgb(255, 255, 255), rgb(200, 210, 240), 1, 24));
  // Pels with less than 30% cover become the key colour. The background colour only tints the
  // partly covered edge pels.
  return l.flattenKeyed([](int, int) { return rgb(30, 30, 50); }, 0.3f);
}

Picture24 makeBanner(bool won) {
  const int w = kBannerW, h = kBannerH;
  Layer l(w, h);
  const Rgb top = won ? rgb(56, 178, 132) : rgb(150, 62, 140);
  const Rgb bottom = won ? rgb(18, 96, 88) : rgb(72, 30, 92);
  const float r = 22;
  // Layers from the outside in: dark frame, light ring 3 pels in, gradient face 6 pels in, then
  // gloss.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 0, 0, w, h, r); }, solid(rgb(24, 16, 40)));
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 3, 3, w - 6.f, h - 6.f, r - 3); },
          solid(won ? rgb(200, 250, 210) : rgb(230, 170, 230)));
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 6, 6, w - 12.f, h - 12.f, r - 6); },
          vertical(top, bottom, 6, h - 6.f));
  // The gloss is cut off below 42% of the height.
  l.shape([=](float x, float y) { return std::max(sdRoundRect(x, y, 8, 8, w - 16.f, h - 16.f, r - 8), y - h * 0.42f); },
          solid(rgb(255, 255, 255)), 0.16f);
  // Sparkles along the edges, clear of the text.
  Rng rng(won ? 77u : 99u);
  // A fixed seed per result keeps each banner's sparkles the same on every run.
  for (int i = 0; i < 40; ++i) {
    // Centres fall between x 20 and w - 20.
    float cx = 20 + rng.unit() * (w - 40), cy = 14 + rng.unit() * (h - 28), s = 1.5f + rng.unit() * 2.5f;
    // Any centre between 26 and w - 26 is dropped, so sparkles stay in the 6-pel strips at the
    // left and right ends. Most of the 40 tries draw nothing.
    if (cx > 26 && cx < w - 26) continue;
    // The union of two diamonds, one stretched along each axis, makes a four-pointed star.
    // Dividing by 3 brings the distance back to about pel scale.
    l.shape([=](float x, float y) { return std::min(std::fabs(x - cx) * 3 + std::fabs(y - cy) - s * 3,
                                                    std::fabs(x - cx) + std::fabs(y - cy) * 3 - s * 3) / 3; },
            solid(rgb(255, 255, 255)), 0.6f);
  }
  const char* title = won ? "YOU WIN!" : "OUT OF MOVES";
  // The shorter win title is drawn larger, at scale 6 against 4, and starts 6 pels higher.
  const int scale = won ? 6 : 4;
  const Rgb ink = won ? rgb(6, 40, 34) : rgb(40, 10, 50);
  const float titleY = won ? 22.f : 28.f;
  drawTextShadowed(l, title, (w - textWidth(title, scale)) / 2.f, titleY, scale,
                   won ? vertical(rgb(255, 240, 150), rgb(255, 176, 70), titleY, titleY + 7.f * scale)
                       : vertical(rgb(255, 255, 255), rgb(250, 210, 250), titleY, titleY + 7.f * scale),
                   ink, 0.75f, 3);
  const char* line = won ? "Every cell is one colour." : "Press NEW GAME to try again.";
  // The second line is centred, with its top 38 pels above the banner's bottom.
  drawTextShadowed(l, line, (w - textWidth(line, 2)) / 2.f, h - 38.f, 2, solid(rgb(255, 255, 255)), ink, 0.7f, 1);
  // Keyed against the frame colour, so the rounded corners go transparent.
  return l.flattenKeyed([](int, int) { return rgb(24, 16, 40); });
}

const std::vector<std::string_view>& rulesLines() {
  // Built once, so the returned reference stays valid.
  static const std::vector<std::string_view> lines = {
      "Make the whole board one colour.",
      "",
      "The flood starts in the top-left cell.",
      "Press a colour button: the flood takes",
      "that colour and swallows every cell of",
      "it that touches the flood side by side.",
      "Corners do not join, and the dark holes",
      "stop the flood.",
      "",
      "Each press costs one move. Win by filling",
      "the board before MOVES LEFT reaches 0.",
      "BEST is the most moves you have saved.",
      "NEW GAME deals a fresh board.",
  };
  return lines;
}

Picture24 makeRules(const Box& close) {
  const int w = kRulesW, h = kRulesH;
  Layer l(w, h);
  const float r = 24;
  // Dark frame, with the paper face 4 pels in.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 0, 0, w, h, r); }, solid(rgb(30, 24, 60)));
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 4, 4, w - 8.f, h - 8.f, r - 4); },
          vertical(rgb(250, 246, 234), rgb(234, 226, 206), 4, h - 4.f));
  // Title band.
  l.shape([=](float x, float y) { return sdRoundRect(x, y, 14, 14, w - 28.f, 54, 14); },
          vertical(rgb(92, 84, 170), rgb(58, 50, 120), 14, 68));
  const char* title = "HOW TO PLAY";
  // The title is centred across the page inside the band that runs from y 14 to 68.
  drawTextShadowed(l, title, (w - textWidth(title, 4)) / 2.f, 24, 4,
                   vertical(rgb(255, 240, 170), rgb(255, 190, 110), 24, 52), rgb(10, 6, 30), 0.7f, 2);
  // The text, in words.
  float y = 88;
  for (std::string_view line : rulesLines()) {
    drawText(l, line, kRulesMargin, y, kRulesTextScale, solid(rgb(44, 40, 70)));
    y += line.empty() ? 12 : 22;
  }
  // A row of chips with the seven colours under the text.
  for (int i = 0; i < 7; ++i) {
    // i - 3 runs from -3 to 3, so the seven chips are 30 pels apart with the middle one on the
    // page's centre line.
    float cx = w / 2.f + (i - 3) * 30, cy = y + 14;
    // The dark base is 22 pels square and the face 20 x 19 on top of it, which leaves a 1-pel
    // border with 2 pels at the bottom.
    l.shape([=](float x, float yy) { return sdRoundRect(x, yy, cx - 11, cy - 11, 22, 22, 5); },
            solid(darken(cellColour(i + 1), 0.4f)));
    l.shape([=](float x, float yy) { return sdRoundRect(x, yy, cx - 10, cy - 10, 20, 19, 4.5f); },
            vertical(lighten(cellColour(i + 1), 0.25f), cellColour(i + 1), cy - 10, cy + 10));
  }
  // A soft groove where the close button sits.
  l.shape([=](float x, float yy) { return sdRoundRect(x, yy, close.x - 4.f, close.y - 4.f, close.w + 8.f, close.h + 8.f, 16); },
          solid(rgb(200, 190, 170)), 0.6f);
  // Keyed against the frame colour, so the corners outside the rounded edge go transparent.
  return l.flattenKeyed([](int, int) { return rgb(30, 24, 60); });
}

}  // namespace datagen
