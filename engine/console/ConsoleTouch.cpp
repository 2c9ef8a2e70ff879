// The simulated touches of the touch command: checked on the network
// thread, delivered to the GL view on the main thread.
#include "console/Console.h"

#include "base/Director.h"
#include "base/NumberParsing.h"
#include "platform/GLView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace kite {

namespace {

enum class Phase { Begin, Move, End };

// No swipe is longer than a window is wide.
constexpr float kMaxSwipeSpan = kMaxWindowSide;

float number(const std::string& text)
{
    return static_cast<float>(utils::parseDouble(text.c_str()));
}

// The count of coordinates after the sub-command's name, each a number
// that stays finite as a float (1e39 does not).
bool coordinatesAfterFirst(const std::vector<std::string>& words, size_t count, std::vector<float>& coordinates)
{
    if (words.size() != count + 1) {
        return false;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        if (!ConsoleUtility::isFloat(words[i]) || !std::isfinite(number(words[i]))) {
            return false;
        }
        coordinates.push_back(number(words[i]));
    }
    return true;
}

intptr_t drawTouchId()
{
    std::minstd_rand generator(static_cast<unsigned>(std::time(nullptr)));
    return static_cast<intptr_t>(generator());
}

} // namespace

std::vector<std::pair<float, float>> Console::swipeMoves(float x1, float y1, float x2, float y2)
{
    const float dx = std::fabs(x1 - x2);
    const float dy = std::fabs(y1 - y2);
    const float major = std::max(dx, dy);
    std::vector<std::pair<float, float>> moves;
    if (!(major > 1) || !std::isfinite(major)) {
        return moves;
    }
    // Unit steps while they number kMaxSwipeMoves at most, else that many
    // steps spaced evenly between the ends.
    const bool spaced = major > static_cast<float>(kMaxSwipeMoves + 1);
    const float steps = spaced ? static_cast<float>(kMaxSwipeMoves + 1) : major;
    const float stepX = (x2 - x1) / steps;
    const float stepY = (y2 - y1) / steps;
    for (int k = 1; spaced ? k <= kMaxSwipeMoves : major - static_cast<float>(k - 1) > 1; ++k) {
        moves.emplace_back(x1 + stepX * static_cast<float>(k), y1 + stepY * static_cast<float>(k));
    }
    return moves;
}

void Console::commandTouchSubCommandTap(int descriptor, const std::string& arguments)
{
    std::vector<float> at;
    if (!coordinatesAfterFirst(Utility::split(arguments, ' '), 2, at)) {
        Utility::sendFormatted(descriptor, "%s", "touch: invalid arguments.\n");
        return;
    }
    const std::pair<float, float> point{at[0], at[1]};
    postTouches({point, point});
}

void Console::commandTouchSubCommandSwipe(int descriptor, const std::string& arguments)
{
    std::vector<float> at;
    if (!coordinatesAfterFirst(Utility::split(arguments, ' '), 4, at)) {
        Utility::sendFormatted(descriptor, "%s", "touch: invalid arguments.\n");
        return;
    }
    const float x1 = at[0];
    const float y1 = at[1];
    const float x2 = at[2];
    const float y2 = at[3];
    if (!(std::max(std::fabs(x1 - x2), std::fabs(y1 - y2)) <= kMaxSwipeSpan)) {
        Utility::sendFormatted(descriptor, "%s", "touch: invalid arguments.\n");
        return;
    }
    std::vector<std::pair<float, float>> points{{x1, y1}};
    for (const auto& move : swipeMoves(x1, y1, x2, y2)) {
        points.push_back(move);
    }
    points.emplace_back(x2, y2);
    postTouches(points);
}

// The first point begins the touch, the last ends it, the others move it:
// one piece of main-thread work for the whole gesture.
void Console::postTouches(const std::vector<std::pair<float, float>>& points)
{
    _touchId = drawTouchId();
    postWork([id = _touchId.load(), points] {
        GLView* view = Director::getInstance()->getOpenGLView();
        for (size_t i = 0; view && i < points.size(); ++i) {
            const Phase phase = i == 0 ? Phase::Begin : i + 1 == points.size() ? Phase::End : Phase::Move;
            intptr_t ids[1] = {id};
            float xs[1] = {points[i].first};
            float ys[1] = {points[i].second};
            if (phase == Phase::Begin) {
                view->handleTouchesBegin(1, ids, xs, ys);
            } else if (phase == Phase::Move) {
                view->handleTouchesMove(1, ids, xs, ys);
            } else {
                view->handleTouchesEnd(1, ids, xs, ys);
            }
            // A touch handler may replace or close the view.
            view = Director::getInstance()->getOpenGLView();
        }
    });
}

} // namespace kite
