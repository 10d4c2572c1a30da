#include "engine/render/page_curl.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Where the fold is at time t: its foot on the bottom edge, its lean (radians from vertical, top
// to the right) and the cone's radius at the bottom and top edges.
struct Fold {
    double footX;
    double lean;
    double radiusBottom, radiusTop;
};

constexpr double kPi = 3.14159265358979323846;

struct Point3 {
    double x = 0, y = 0, z = 0;
};

Point3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 cross(Point3 a, Point3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Fold foldAt(double t, Size page) {
    const double h = page.height;
    Fold f;
    f.lean = 0.42 - 0.28 * t;
    f.radiusBottom = h * (0.05 + 0.05 * t);
    f.radiusTop = h * (0.12 + 0.06 * t);
    // From the lower right corner to where even the top of the cone is past the left edge.
    double start = page.width;
    double end = -(h * std::tan(f.lean) + f.radiusTop) - 1;
    double eased = 0.5 - 0.5 * std::cos(kPi * t);
    f.footX = start + (end - start) * (0.35 * t + 0.65 * eased);
    return f;
}

double radiusAt(const Fold& f, double along, double height) {
    double k = std::clamp(along / (height / std::cos(f.lean)), 0.0, 1.5);
    return f.radiusBottom + (f.radiusTop - f.radiusBottom) * k;
}

// A point of the flat page, rolled over the cone when it lies past the fold.
Point3 bend(double x, double y, const Fold& f, double height) {
    const double ux = std::sin(f.lean), uy = std::cos(f.lean);  // along the fold, upwards
    const double nx = uy, ny = -ux;  // across it, towards the lifted side
    double dx = x - f.footX, dy = y;
    double along = dx * ux + dy * uy;
    double across = dx * nx + dy * ny;
    if (across <= 0) return {x, y, 0};
    double radius = radiusAt(f, along, height);
    double angle = across / radius;
    double out, z;
    if (angle <= kPi) {
        out = radius * std::sin(angle);
        z = radius * (1 - std::cos(angle));
    } else {
        // Past half the cone the page lies flipped on top, heading back over the flat part.
        out = -(across - kPi * radius);
        z = 2 * radius;
    }
    double footX = f.footX + along * ux, footY = along * uy;
    return {footX + out * nx, footY + out * ny, z};
}

void buildShadow(std::vector<QuadVertex>& shadow, double t, const Fold& fold, Size size) {
    shadow.clear();
    // Strongest mid-turn; nothing while the page still lies flat or has gone.
    double strength = 0.45 * std::sqrt(std::max(0.0, std::sin(kPi * t)));
    if (strength <= 0) return;
    const double ux = std::sin(fold.lean), uy = std::cos(fold.lean), nx = uy, ny = -ux;
    const double length = size.height / uy;
    const int segments = 12;
    auto point = [&](double along, double across) {
        return Vec2(static_cast<float>(fold.footX + along * ux + across * nx),
                    static_cast<float>(along * uy + across * ny));
    };
    auto dark = static_cast<std::uint8_t>(std::lround(255 * strength));
    for (int s = 0; s < segments; ++s) {
        double a0 = length * s / segments, a1 = length * (s + 1) / segments;
        double r0 = radiusAt(fold, a0, size.height), r1 = radiusAt(fold, a1, size.height);
        // From under the roll out to a little past its outer edge.
        Vec2 in0 = point(a0, 0.7 * r0), in1 = point(a1, 0.7 * r1);
        Vec2 out0 = point(a0, 1.6 * r0 + 0.03 * size.height),
             out1 = point(a1, 1.6 * r1 + 0.03 * size.height);
        QuadVertex q[4] = {{in0.x, in0.y, 0, 0, 0, 0, 0, dark},
                           {out0.x, out0.y, 1, 0, 0, 0, 0, 0},
                           {in1.x, in1.y, 0, 1, 0, 0, 0, dark},
                           {out1.x, out1.y, 1, 1, 0, 0, 0, 0}};
        shadow.insert(shadow.end(), q, q + 4);
    }
}

}  // namespace

void PageCurl::build(double progress, Size size, int columns, int rows) {
    // Short indices: at most 65,536 vertices.
    columns = std::clamp(columns, 1, 255);
    rows = std::clamp(rows, 1, 255);
    const int across = columns + 1, up = rows + 1;
    const double t = std::clamp(progress, 0.0, 1.0);
    const Fold fold = foldAt(t, size);

    std::vector<Point3> bent(static_cast<size_t>(across) * up);
    for (int j = 0; j < up; ++j)
        for (int i = 0; i < across; ++i)
            bent[static_cast<size_t>(j) * across + i] =
                bend(size.width * i / columns, size.height * j / rows, fold, size.height);

    vertices_.resize(bent.size());
    depth_.resize(bent.size());
    auto at = [&](int i, int j) {
        return bent[static_cast<size_t>(std::clamp(j, 0, up - 1)) * across +
                    std::clamp(i, 0, across - 1)];
    };
    for (int j = 0; j < up; ++j)
        for (int i = 0; i < across; ++i) {
            size_t k = static_cast<size_t>(j) * across + i;
            Point3 n = cross(at(i + 1, j) - at(i - 1, j), at(i, j + 1) - at(i, j - 1));
            double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            double facing = length > 0 ? std::abs(n.z) / length : 1;
            // Flat parts keep their colours exactly; the roll darkens where it turns away.
            auto light =
                static_cast<std::uint8_t>(std::lround(255 * (0.5 + 0.5 * std::pow(facing, 0.8))));
            vertices_[k] = {static_cast<float>(bent[k].x),
                            static_cast<float>(bent[k].y),
                            static_cast<float>(i) / columns,
                            static_cast<float>(j) / rows,
                            light,
                            light,
                            light,
                            255};
            depth_[k] = static_cast<float>(bent[k].z);
        }

    // A cell is drawn as two flat triangles between its corners: it reaches the window when the
    // box around them does.
    float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int k = j * across + i;
            float x0 = vertices_[k].x, x1 = x0, y0 = vertices_[k].y, y1 = y0;
            for (int corner : {k + 1, k + across, k + across + 1}) {
                x0 = std::min(x0, vertices_[corner].x);
                x1 = std::max(x1, vertices_[corner].x);
                y0 = std::min(y0, vertices_[corner].y);
                y1 = std::max(y1, vertices_[corner].y);
            }
            if (x1 < 0 || y1 < 0 || x0 > size.width || y0 > size.height) continue;
            u0 = std::min(u0, vertices_[k].u);
            v0 = std::min(v0, vertices_[k].v);
            u1 = std::max(u1, vertices_[k + across + 1].u);
            v1 = std::max(v1, vertices_[k + across + 1].v);
        }
    shownPart_ = u1 > u0 && v1 > v0 ? Rect(u0, v0, u1 - u0, v1 - v0) : Rect();
    // The fold leans right (its top further right), so its foot is its leftmost point.
    flatUntil_ = std::clamp(fold.footX, 0.0, static_cast<double>(size.width));

    order_.clear();
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            int k = j * across + i;
            float cellDepth =
                (depth_[k] + depth_[k + 1] + depth_[k + across] + depth_[k + across + 1]) / 4;
            order_.push_back({cellDepth, k});
        }
    std::stable_sort(order_.begin(), order_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    indices_.clear();
    indices_.reserve(order_.size() * 6);
    for (const auto& [depth, k] : order_) {
        // Two triangles a cell, counter-clockwise on the flat page: the face turned over shows its
        // back.
        auto a = static_cast<std::uint16_t>(k), b = static_cast<std::uint16_t>(k + 1);
        auto c = static_cast<std::uint16_t>(k + across),
             d = static_cast<std::uint16_t>(k + across + 1);
        indices_.insert(indices_.end(), {a, b, c, c, b, d});
    }
    buildShadow(shadow_, t, fold, size);
}

}  // namespace eng
