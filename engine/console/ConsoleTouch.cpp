// The simulated touches of the touch command: checked on the network
// thread, delivered to the GL view on the main thread.
#include "console/Console.h"

#include "base/Director.h"
#include "base/NumberParsing.h"
#include "platform/GLView.h"

#include <algorithm>
#include <ctime>
#include <cmath>
#include <random>

namespace kite {

namespace {

enum class Phase { Begin, Move, End };

// A swipe posts one move per unit of its longer axis: none is longer than
// a window is wide, and a longer one (up to an infinite one) would post
// moves without end.
constexpr float kMaxSwipeSpan = kMaxWindowSide;

bool numbersAfterFirst(const std::vector<std::string>& words, size_t count)
{
    if (words.size() != count + 1) {
        return false;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        if (!ConsoleUtility::isFloat(words[i])) {
            return false;
        }
    }
    return true;
}

float number(const std::string& text) { return static_cast<float>(utils::parseDouble(text.c_str())); }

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
    if (major <= 1) {
        return moves;
    }
    const float stepX = (x2 - x1) / major;
    const float stepY = (y2 - y1) / major;
    for (int k = 1; major - static_cast<float>(k - 1) > 1; ++k) {
        moves.emplace_back(x1 + stepX * static_cast<float>(k), y1 + stepY * static_cast<float>(k));
    }
    return moves;
}

void Console::commandTouchSubCommandTap(int descriptor, const std::string& arguments)
{
    const std::vector<std::string> words = Utility::split(arguments, ' ');
    if (!numbersAfterFirst(words, 2)) {
        Utility::sendFormatted(descriptor, "%s", "touch: invalid arguments.\n");
        return;
    }
    const std::pair<float, float> point{number(words[1]), number(words[2])};
    postTouches({point, point});
}

void Console::commandTouchSubCommandSwipe(int descriptor, const std::string& arguments)
{
    const std::vector<std::string> words = Utility::split(arguments, ' ');
    if (!numbersAfterFirst(words, 4)) {
        Utility::sendFormatted(descriptor, "%s", "touch: invalid arguments.\n");
        return;
    }
    const float x1 = number(words[1]);
    const float y1 = number(words[2]);
    const float x2 = number(words[3]);
    const float y2 = number(words[4]);
    if (std::max(std::fabs(x1 - x2), std::fabs(y1 - y2)) > kMaxSwipeSpan) {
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

// The first point begins the touch, the last ends it, the others move it.
void Console::postTouches(const std::vector<std::pair<float, float>>& points)
{
    _touchId = drawTouchId();
    const intptr_t id = _touchId;
    for (size_t i = 0; i < points.size(); ++i) {
        const Phase phase = i == 0 ? Phase::Begin : i + 1 == points.size() ? Phase::End : Phase::Move;
        postWork([id, phase, x = points[i].first, y = points[i].second] {
            GLView* view = Director::getInstance()->getOpenGLView();
            if (!view) {
                return;
            }
            intptr_t ids[1] = {id};
            float xs[1] = {x};
            float ys[1] = {y};
            if (phase == Phase::Begin) {
                view->handleTouchesBegin(1, ids, xs, ys);
            } else if (phase == Phase::Move) {
                view->handleTouchesMove(1, ids, xs, ys);
            } else {
                view->handleTouchesEnd(1, ids, xs, ys);
            }
        });
    }
}

} // namespace kite
