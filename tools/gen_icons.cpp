// gen_icons: draws Orvel's mark into OUTPUT_DIR as orvel.png, orvel_256.png and orvel.ico.
//
// Usage: gen_icons OUTPUT_DIR
//
// The mark is a planet crossed by a tilted orbit, with a small bright body on the near side of the orbit, on a
// rounded navy square. Only shapes and gradients are drawn, so no fonts and no platform plugin are needed, and the
// output is the same on every machine. Each icon size is drawn on its own with proportions tuned for it, because a
// 256 px drawing scaled down to 16 px blurs the orbit into the planet.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <span>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

namespace {

// Palette: navy and indigo for the sky and the planet, amber for the orbit and the body.
constexpr QRgb SKY_TOP = 0xff'1f2b6b;
constexpr QRgb SKY_BOTTOM = 0xff'0a0f33;
constexpr QRgb PLANET_LIGHT = 0xff'b4c2ff;
constexpr QRgb PLANET_MID = 0xff'5a6be0;
constexpr QRgb PLANET_DARK = 0xff'222a80;
constexpr QRgb ORBIT = 0xff'f6a935;
constexpr QRgb BODY_CORE = 0xff'fff4dc;
constexpr QRgb BODY_GLOW = 0xff'ffb347;

// Proportions of one drawing, in fractions of the icon's side unless noted. Small sizes get a wider orbit stroke, a
// larger body and no glow or trail, which at a few pixels would only muddy the edges.
struct Tuning {
    double margin;         // empty border around the rounded square
    double corner;         // corner radius of the rounded square
    double planet_radius;  // of the disc
    double tilt_degrees;   // turn of the orbit's long axis; negative rises to the right
    double orbit_a;        // half the orbit's length
    double orbit_b;        // half its apparent height: how far it is seen from above
    double orbit_width;    // stroke of the orbit
    double far_alpha;      // opacity of the orbit's far half, which sets it back behind the planet
    double gap_width;      // dark edge that lifts the near orbit off the planet (0: none)
    double body_degrees;   // where the body sits on the orbit, from the orbit's right end towards the viewer
    double body_radius;    // of the bright core
    double body_outline;   // dark ring around the body (0: none)
    double glow_radius;    // halo around the body (0: none)
    double trail_degrees;  // length of the fading trail behind the body along the orbit (0: none)
};

// Qt's qico reader and Windows both take 256 px entries stored as PNG; 48 and smaller are what the shell asks for.
constexpr std::array ICO_SIZES = {16, 32, 48, 256};

Tuning tuning_for(int size) {
    // Margins are whole pixels so the square's edges are sharp. At 16 and 32 px the planet's radius is a whole number
    // of pixels about a centre on a pixel corner, so its rim is one crisp antialiased step instead of two half-tone
    // ones; at 16 px the orbit is also flatter, so its near half crosses the planet in fewer rows.
    if (size <= 16)
        return {.margin = 0.0,
                .corner = 0.19,
                .planet_radius = 5.0 / 16,
                .tilt_degrees = -16.0,
                .orbit_a = 0.425,
                .orbit_b = 0.16,
                .orbit_width = 0.125,
                .far_alpha = 1.0,
                .gap_width = 0.0,
                .body_degrees = 42.0,
                .body_radius = 0.115,
                .body_outline = 0.035,
                .glow_radius = 0.0,
                .trail_degrees = 0.0};
    if (size <= 32)
        return {.margin = 0.0,
                .corner = 0.19,
                .planet_radius = 9.0 / 32,
                .tilt_degrees = -22.0,
                .orbit_a = 0.45,
                .orbit_b = 0.15,
                .orbit_width = 0.075,
                .far_alpha = 0.85,
                .gap_width = 0.035,
                .body_degrees = 40.0,
                .body_radius = 0.08,
                .body_outline = 0.03,
                .glow_radius = 0.0,
                .trail_degrees = 0.0};
    if (size <= 48)
        return {.margin = 1.0 / 48,
                .corner = 0.2,
                .planet_radius = 12.5 / 48,
                .tilt_degrees = -22.0,
                .orbit_a = 0.43,
                .orbit_b = 0.145,
                .orbit_width = 0.058,
                .far_alpha = 0.75,
                .gap_width = 0.03,
                .body_degrees = 40.0,
                .body_radius = 0.07,
                .body_outline = 0.0,
                .glow_radius = 0.15,
                .trail_degrees = 40.0};
    return {.margin = 10.0 / 256,
            .corner = 0.2,
            .planet_radius = 0.245,
            .tilt_degrees = -22.0,
            .orbit_a = 0.41,
            .orbit_b = 0.135,
            .orbit_width = 0.045,
            .far_alpha = 0.7,
            .gap_width = 0.025,
            .body_degrees = 40.0,
            .body_radius = 0.055,
            .body_outline = 0.0,
            .glow_radius = 0.14,
            .trail_degrees = 55.0};
}

// A point of the orbit at parametric angle t (degrees; 0 is the right end, 90 the point nearest the viewer).
QPointF orbit_point(const Tuning& t, double side, double degrees) {
    const double rad = degrees * std::numbers::pi / 180.0;
    return {t.orbit_a * side * std::cos(rad), t.orbit_b * side * std::sin(rad)};
}

// The arc of the orbit from one parametric angle to another, in the orbit's own frame.
QPainterPath orbit_arc(const Tuning& t, double side, double from, double to) {
    QPainterPath path;
    constexpr int STEPS = 96;
    for (int i = 0; i <= STEPS; ++i) {
        const QPointF p = orbit_point(t, side, from + (to - from) * i / STEPS);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

void draw_background(QPainter& p, const Tuning& t, double side) {
    const double m = t.margin * side;
    const QRectF rect(m, m, side - 2 * m, side - 2 * m);
    QLinearGradient sky(rect.topLeft(), rect.bottomRight());
    sky.setColorAt(0.0, QColor::fromRgb(SKY_TOP));
    sky.setColorAt(1.0, QColor::fromRgb(SKY_BOTTOM));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(rect, t.corner * side, t.corner * side);
}

void draw_planet(QPainter& p, const Tuning& t, double side) {
    const double r = t.planet_radius * side;
    // Lit from the upper left: the bright spot sits off centre and the far edge falls to the dark tone.
    QRadialGradient shade(QPointF(0, 0), r * 1.05, QPointF(-0.38 * r, -0.42 * r));
    shade.setColorAt(0.0, QColor::fromRgb(PLANET_LIGHT));
    shade.setColorAt(0.45, QColor::fromRgb(PLANET_MID));
    shade.setColorAt(1.0, QColor::fromRgb(PLANET_DARK));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QPointF(0, 0), r, r);

    // Warm light on the dark limb, as if thrown back by the body, separates the planet's edge from the sky.
    QRadialGradient rim(QPointF(-0.3 * r, -0.3 * r), 1.3 * r);
    QColor warm = QColor::fromRgb(ORBIT);
    warm.setAlphaF(0.0f);
    rim.setColorAt(0.0, warm);
    rim.setColorAt(0.8, warm);
    warm.setAlphaF(0.4f);
    rim.setColorAt(1.0, warm);
    p.setBrush(rim);
    p.drawEllipse(QPointF(0, 0), r, r);
}

void stroke(QPainter& p, const QPainterPath& path, const QBrush& brush, double width) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void draw_body(QPainter& p, const Tuning& t, double side) {
    // Centred on a pixel, so that at 16 px the body is one bright pixel with a soft edge, not a smeared 2x2 block.
    const QPointF ideal = p.transform().map(orbit_point(t, side, t.body_degrees));
    const QPointF at = p.transform().inverted().map(QPointF(std::floor(ideal.x()) + 0.5, std::floor(ideal.y()) + 0.5));
    p.setPen(Qt::NoPen);
    if (t.glow_radius > 0) {
        const double g = t.glow_radius * side;
        QRadialGradient glow(at, g);
        QColor warm = QColor::fromRgb(BODY_GLOW);
        warm.setAlphaF(0.55f);
        glow.setColorAt(0.0, warm);
        warm.setAlphaF(0.18f);
        glow.setColorAt(0.45, warm);
        warm.setAlphaF(0.0f);
        glow.setColorAt(1.0, warm);
        p.setBrush(glow);
        p.drawEllipse(at, g, g);
    }
    const double r = t.body_radius * side;
    if (t.body_outline > 0) {
        // Where there is no room for a halo, a navy ring keeps the body from merging with the amber orbit.
        const double outer = r + t.body_outline * side;
        p.setBrush(QColor::fromRgb(SKY_BOTTOM));
        p.drawEllipse(at, outer, outer);
    }
    QRadialGradient core(at, r, at - QPointF(0.3 * r, 0.3 * r));
    core.setColorAt(0.0, QColor::fromRgb(0xffffffff));
    core.setColorAt(0.6, QColor::fromRgb(BODY_CORE));
    core.setColorAt(1.0, QColor::fromRgb(BODY_GLOW));
    p.setBrush(core);
    p.drawEllipse(at, r, r);
}

// The trail brightens the orbit behind the body, fading back to plain amber, so the body reads as moving along it.
// Short segments with falling opacity follow the curve, which a single linear gradient could not.
void draw_trail(QPainter& p, const Tuning& t, double side) {
    if (t.trail_degrees <= 0) return;
    constexpr int SEGMENTS = 32;
    const double step = t.trail_degrees / SEGMENTS;
    for (int i = 0; i < SEGMENTS; ++i) {
        const double fade = 1.0 - static_cast<double>(i) / SEGMENTS;
        const double from = t.body_degrees - i * step;
        QColor c = QColor::fromRgb(BODY_CORE);
        c.setAlphaF(static_cast<float>(0.9 * fade * fade));
        stroke(p, orbit_arc(t, side, from, from - step * 1.5), c, t.orbit_width * side * (1.0 + 0.25 * fade));
    }
}

QImage draw_mark(int size) {
    const Tuning t = tuning_for(size);
    const double side = size;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw_background(p, t, side);

    // Everything else is drawn in the orbit's frame: origin at the planet's centre, x along the orbit's long axis.
    p.translate(side / 2, side / 2);
    p.rotate(t.tilt_degrees);

    // The whole orbit first, fading towards its far side so that it recedes behind the planet without a visible
    // step where the near half later joins it; the planet then hides the middle of the far half.
    QLinearGradient depth(QPointF(0, -t.orbit_b * side), QPointF(0, 0));
    QColor far = QColor::fromRgb(ORBIT);
    far.setAlphaF(static_cast<float>(t.far_alpha));
    depth.setColorAt(0.0, far);
    depth.setColorAt(1.0, QColor::fromRgb(ORBIT));
    stroke(p, orbit_arc(t, side, 0, 360), depth, t.orbit_width * side);
    draw_planet(p, t, side);

    // The near half crosses in front of the planet. A darker band under it, where it overlaps the disc, reads as the
    // orbit's shadow (the light comes from the upper left) and keeps the amber and blue edges from blending at small
    // sizes.
    const QPainterPath near = orbit_arc(t, side, 0, 180);
    if (t.gap_width > 0) {
        QPainterPath disc;
        disc.addEllipse(QPointF(0, 0), t.planet_radius * side, t.planet_radius * side);
        p.save();
        p.setClipPath(disc);
        p.translate(0, 0.6 * t.gap_width * side);
        QColor shadow = QColor::fromRgb(PLANET_DARK);
        shadow.setAlphaF(0.85f);
        stroke(p, near, shadow, (t.orbit_width + 2 * t.gap_width) * side);
        p.restore();
    }
    stroke(p, near, QColor::fromRgb(ORBIT), t.orbit_width * side);

    draw_trail(p, t, side);
    draw_body(p, t, side);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 is zlib's strongest compression for PNG; the pixels are the same at any setting.
    if (!image.save(&buffer, "PNG", 0)) bytes.clear();
    return bytes;
}

void put_u16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

void put_u32(QByteArray& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((v >> shift) & 0xff));
}

// An ICO file: the ICONDIR header, one 16-byte ICONDIRENTRY per image, then each image as a whole PNG file.
// Sizes of 256 are written as 0 in the one-byte width and height fields.
QByteArray ico_bytes(std::span<const QByteArray> pngs, std::span<const int> sizes) {
    constexpr std::uint32_t HEADER = 6;
    constexpr std::uint32_t ENTRY = 16;
    QByteArray out;
    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // type: icon
    put_u16(out, static_cast<std::uint16_t>(pngs.size()));
    std::uint32_t offset = HEADER + ENTRY * static_cast<std::uint32_t>(pngs.size());
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        const char dim = static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);
        out.append(dim);
        out.append(dim);
        out.append('\0');  // no palette
        out.append('\0');  // reserved
        put_u16(out, 1);   // colour planes
        put_u16(out, 32);  // bits per pixel
        put_u32(out, static_cast<std::uint32_t>(pngs[i].size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out.append(png);
    return out;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "gen_icons: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_icons OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists()) {
        std::fprintf(stderr, "gen_icons: no such directory: %s\n", argv[1]);
        return 1;
    }

    std::vector<QByteArray> ico_images;
    for (const int size : ICO_SIZES)
        ico_images.push_back(png_bytes(draw_mark(size)));
    const QByteArray mark = png_bytes(draw_mark(256));
    const bool encoded = !mark.isEmpty() && std::ranges::none_of(ico_images, &QByteArray::isEmpty);
    if (!encoded) {
        std::fprintf(stderr, "gen_icons: PNG encoding failed\n");
        return 1;
    }

    // orvel_256.png is the same mark under the name the window header loads.
    bool ok = write_file(out.filePath("orvel.png"), mark) && write_file(out.filePath("orvel_256.png"), mark) &&
              write_file(out.filePath("orvel.ico"), ico_bytes(ico_images, ICO_SIZES));
    // The desktop's icon theme takes one image per size (share/icons/hicolor/<N>x<N>/apps/orvel.png).
    if (ok && (out.exists("hicolor") || out.mkdir("hicolor"))) {
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QByteArray png = png_bytes(draw_mark(size));
            ok = ok && !png.isEmpty() && write_file(out.filePath(QString("hicolor/orvel_%1.png").arg(size)), png);
        }
    } else {
        ok = false;
    }
    return ok ? 0 : 1;
}
