// The floor a desktop frame is measured against: a window of the game's kind (GLFW, OpenGL ES
// 3.0) that only clears and presents, as fast as it can.
//
//   clear_only [WIDTH HEIGHT FRAMES]   (720 1280 300 by default)
//
// Prints the time from start to the first frame on the screen and, per frame, the wall time and
// the whole process's CPU time.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

namespace {

int Arg(int argc, char** argv, int index, int fallback) {
    if (argc <= index) return fallback;
    const int value = std::atoi(argv[index]);
    return value > 0 ? value : fallback;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const auto launch = std::chrono::steady_clock::now();
    const int width = Arg(argc, argv, 1, 720);
    const int height = Arg(argc, argv, 2, 1280);
    const int frames = Arg(argc, argv, 3, 300);
    if (!glfwInit()) {
        std::fprintf(stderr, "clear_only: GLFW cannot start (no display?)\n");
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, "clear_only", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "clear_only: no OpenGL ES 3.0 window\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    double firstFrameMs = 0;
    std::clock_t cpuStart = 0;
    auto wallStart = std::chrono::steady_clock::now();
    for (int frame = 0; frame <= frames; ++frame) {
        glfwPollEvents();
        glClearColor(0.45f, 0.7f, 0.95f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glfwSwapBuffers(window);
        // The first frame is the launch's; the ones after it are the frames measured.
        if (frame == 0) {
            firstFrameMs = MsSince(launch);
            cpuStart = std::clock();
            wallStart = std::chrono::steady_clock::now();
        }
    }
    const double n = frames;
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("clear_only: %dx%d, first frame on the screen %.0f ms after launch\n", width,
                height, firstFrameMs);
    std::printf("clear_only: %d frames, whole process CPU %.3f ms per frame, wall %.3f ms\n",
                frames, cpuMs / n, MsSince(wallStart) / n);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
