// What the tests of pages 1 to 12 share, over the book tests' fixture: an asset folder whose
// pictures all differ in size and are not square (so a rule that takes the wrong box shows), a
// page run counted in frames from its opening, and the courses the book's motions follow.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "book/frame_fixture.h"

namespace talvorinda::test {

// Pictures of the fixture folder, by asset path: every size different, none square.
inline const std::map<std::string, std::pair<int, int>>& fixturePictures() {
    static const std::map<std::string, std::pair<int, int>> sizes = {
        {"morvika/vestido_blanc.png", {320, 400}},
        {"morvika/cola.png", {60, 150}},
        {"morvika/lacito.png", {40, 30}},
        {"morvika/cabeza.png", {200, 180}},
        {"morvika/cabeza_no.png", {210, 166}},
        {"morvika/brazo_der_arriba.png", {90, 70}},
        {"morvika/brazo_izq_arriba.png", {95, 72}},
        {"morvika/vestido.png", {250, 262}},
        {"morvika/pie_der.png", {50, 36}},
        {"morvika/pie_izq.png", {54, 44}},
        {"morvika/brazo_der.png", {40, 130}},
        {"morvika/brazo_izq.png", {42, 124}},
        {"objectes/granera.png", {180, 60}},
        {"objectes/moneda.png", {90, 110}},
        {"objectes/nube.png", {240, 150}},
        {"objectes/caramelos.png", {200, 120}},
        {"objectes/no.png", {160, 184}},
        {"objectes/pastel.png", {150, 220}},
        {"objectes/cola_lazo.png", {170, 130}},
        {"objectes/cinta.png", {80, 26}},
        {"objectes/gallo.png", {140, 230}},
        {"objectes/perro.png", {220, 170}},
        {"objectes/fire.png", {32, 30}},
        {"menu/fondo1.png", {400, 300}},
        {"menu/fondo3.png", {410, 290}},
        {"menu/fondo5.png", {390, 310}},
    };
    return sizes;
}

// The fixture folder, written once per process (with the book's font, so captions lay out as
// in the book).
inline std::string fixtureAssets() {
    static const std::string root = [] {
        static booktest::PictureRoot pictures("pages_a");
        for (const auto& [path, size] : fixturePictures())
            pictures.add(path, size.first, size.second);
        return pictures.path();
    }();
    return root;
}

// The size of a picture as the book loaded it (a placeholder where the artwork has not landed).
inline eng::Size picture(const std::string& path) { return booktest::pictureSize(path); }

template <class Visit>
void forEachNode(eng::Node* root, const Visit& visit) {
    visit(root);
    for (eng::Node* child : root->children()) forEachNode(child, visit);
}

// One page opened at a window size, with the clock counted in whole frames from its opening.
class PageRun {
  public:
    PageRun(int width, int height, const std::string& assets, int page)
        : session_(booktest::boot(width, height, assets)) {
        session_->open(page);
    }
    eng::Layer* layer() const { return booktest::screen(); }
    eng::Node* node(const std::string& name) const { return booktest::named(layer(), name); }
    // Runs frames until `seconds` after the opening (rounded to a frame); returns that time.
    double advanceTo(double seconds) {
        const long long target = std::llround(seconds * 60);
        if (target > frames_) session_->frames(static_cast<int>(target - frames_));
        frames_ = std::max(frames_, target);
        return static_cast<double>(frames_) / 60;
    }

  private:
    std::unique_ptr<runner::Session> session_;
    long long frames_ = 0;
};

// forever [change by +d in T; change by −d in T]: how far from its start at time t.
inline double toAndFro(double t, double half, double d) {
    const double p = std::fmod(t, 2 * half);
    return p < half ? d * p / half : d * (2 * half - p) / half;
}

// A course through (time, value) points, straight between them, flat before the first and after
// the last; with a period, it starts again every period (the first point at time 0).
inline double course(const std::vector<std::pair<double, double>>& points, double t,
                     double period = 0) {
    if (period > 0) t = std::fmod(t, period);
    if (t <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [t0, v0] = points[i - 1];
        const auto [t1, v1] = points[i];
        if (t <= t1) return t1 == t0 ? v1 : v0 + (v1 - v0) * (t - t0) / (t1 - t0);
    }
    return points.back().second;
}

// The lift of n equal parabolic hops of height h spread over `duration` seconds, none after.
inline double hopLift(double t, double duration, int hops, double height) {
    if (t >= duration) return 0;
    const double x = t / duration * hops;
    const double f = x - std::floor(x);
    return height * 4 * f * (1 - f);
}

}  // namespace talvorinda::test
