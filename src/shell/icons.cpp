/*
 * Draws the toolbar images and the logo with QPainter in code, so no image files are read. Each
 * draw_ function paints on a 16-unit grid, and paint() turns any drawer into a pixmap. paint()
 * makes a transparent pixmap at the screen's pixel ratio, scales its painter from the grid to the
 * requested size and hands that painter to the drawer. toolbar_image_strip runs kDrawers in order,
 * so a drawer's slot must match its ToolbarImage value. logo_picture paints on a 30-unit grid and
 * builds its two leaves with leaf().
 */
#include "shell/icons.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qinghe {
namespace {

// The 青禾 palette: young-rice greens on a pale ground.
const QColor kDeep(0x2f, 0x6e, 0x34);
const QColor kLeaf(0x4c, 0x9a, 0x4f);
const QColor kPale(0xdc, 0xef, 0xd8);
const QColor kWhite(0xff, 0xff, 0xff);

QPen round_pen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Every image is drawn on a 16 x 16 grid and scaled to the requested size.
void draw_check_in(QPainter& p) {
    p.setPen(round_pen(kDeep, 1.2));
    p.setBrush(kPale);
    p.drawRoundedRect(QRectF(2, 2, 12, 12), 2.2, 2.2);
    p.setPen(round_pen(kLeaf, 1.9));
    // The tick is an open path; with the pale brush still set, it would also be filled as a
    // triangle.
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(4.6, 8.2);
    tick.lineTo(7.0, 10.6);
    tick.lineTo(11.4, 5.6);
    p.drawPath(tick);
}

void draw_recharge(QPainter& p) {
    p.setPen(round_pen(kDeep, 1.1));
    p.setBrush(kLeaf);
    p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
    p.setPen(round_pen(kWhite, 1.9));
    p.drawLine(QPointF(8, 4.8), QPointF(8, 11.2));
    p.drawLine(QPointF(4.8, 8), QPointF(11.2, 8));
}

void draw_students(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kLeaf);
    QPainterPath shoulders;
    shoulders.moveTo(2.2, 15);
    shoulders.cubicTo(2.2, 10.2, 5.0, 9.0, 8, 9.0);
    shoulders.cubicTo(11.0, 9.0, 13.8, 10.2, 13.8, 15);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.setBrush(kDeep);
    p.drawEllipse(QPointF(8, 5.0), 3.0, 3.0);
}

void draw_leaf(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kLeaf);
    QPainterPath leaf;
    leaf.moveTo(3, 13);
    leaf.cubicTo(3, 6, 8, 3, 13, 3);
    leaf.cubicTo(13, 9, 9, 13, 3, 13);
    p.drawPath(leaf);
    p.setPen(round_pen(kPale, 1.0));
    p.drawLine(QPointF(4, 12), QPointF(10.5, 5.5));
}

void draw_query(QPainter& p) {
    // The handle goes first. Its round cap reaches back inside the circle, and the lens, filled
    // pale, then covers that inner end.
    p.setPen(round_pen(kLeaf, 2.6));
    p.drawLine(QPointF(10.2, 10.2), QPointF(14, 14));
    p.setPen(round_pen(kDeep, 1.7));
    p.setBrush(kPale);
    p.drawEllipse(QPointF(6.8, 6.8), 4.4, 4.4);
}

void draw_settings(QPainter& p) {
    const QPointF centre(8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kDeep);
    // Eight teeth, one every 45 degrees, each reaching from 3.6 to 7.2 units from the centre in
    // the rotated frame; save/restore undoes each rotation before the next.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(45.0 * i);
        p.drawRoundedRect(QRectF(-1.5, -7.2, 3.0, 3.6), 0.6, 0.6);
        p.restore();
    }
    // The body (radius 5) is drawn after the teeth and covers their inner part; the pale disc on
    // top makes the hole.
    p.drawEllipse(centre, 5.0, 5.0);
    p.setBrush(kPale);
    p.drawEllipse(centre, 2.2, 2.2);
}

// A leaf from its base to its tip, `width` wide at the middle on each side.
QPainterPath leaf(QPointF base, QPointF tip, qreal width) {
    const QPointF middle = (base + tip) / 2;
    const QPointF along = tip - base;
    const qreal length = std::hypot(along.x(), along.y());
    // across is the unit normal of base-to-tip times width. For base (15,16) and tip (6,9.5):
    // along is (-9,-6.5), length about 11.1, across about (2.46,-3.41). The two curves use middle
    // plus and minus across as control points, one on each side.
    const QPointF across(-along.y() / length * width, along.x() / length * width);
    QPainterPath path(base);
    path.quadTo(middle + across, tip);
    path.quadTo(middle - across, base);
    path.closeSubpath();
    return path;
}

using Drawer = void (*)(QPainter&);
// Slot order equals the ToolbarImage values; slot 3 holds the leaf.
constexpr Drawer kDrawers[kToolbarImageCount] = {draw_check_in, draw_recharge, draw_students,
                                                 draw_leaf,     draw_query,    draw_settings};

// A transparent pixmap at the screen's pixel ratio, with a painter on a `grid` grid.
template <typename Draw>
QPixmap paint(int size, qreal grid, Draw draw) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A painter on a pixmap that has a pixel ratio already works in logical pixels, so only the
    // grid-to-size scale is added. For the logo at 64 that is 64/30, about 2.13.
    p.scale(size / grid, size / grid);
    draw(p);
    return pixmap;
}

}  // namespace

QList<QPixmap> toolbar_image_strip(int size) {
    QList<QPixmap> strip;
    for (Drawer draw : kDrawers) strip.append(paint(size, 16.0, draw));
    return strip;
}

QPixmap logo_picture(int size) {
    return paint(size, 30.0, [](QPainter& p) {
        QLinearGradient ground(0, 0, 0, 30);
        ground.setColorAt(0, kLeaf);
        ground.setColorAt(1, kDeep);
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        p.drawRoundedRect(QRectF(0.5, 0.5, 29, 29), 6.5, 6.5);

        // A rice seedling: a stem and two leaves.
        p.setPen(round_pen(kWhite, 2.0));
        p.drawLine(QPointF(15, 25), QPointF(15, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawPath(leaf({15, 16}, {6, 9.5}, 4.2));
        p.setBrush(kPale);
        p.drawPath(leaf({15, 13.5}, {24.5, 6}, 4.8));
    });
}

}  // namespace qinghe
