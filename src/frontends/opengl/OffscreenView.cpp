/*
 * Makes an offscreen OpenGL context through EGL with no window. It tries Mesa's surfaceless
 * platform, then each device EGL lists, then the default display. It keeps the first that yields a
 * desktop OpenGL context and a framebuffer of the wanted size. Each failed attempt adds a reason,
 * and when all fail the reasons are joined into the error. EglContext holds the display, the
 * context and an optional pbuffer, and it loads the framebuffer's entry points through
 * eglGetProcAddress. Displays are shared, so a process-wide count decides when eglInitialize and
 * eglTerminate run.
 */
#include "opengl/OffscreenContextImpl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>


namespace varnisk {

namespace {

// This prefix starts every failure message that create returns, followed by the collected reasons.
constexpr const char* kNoContext = "no OpenGL context without a display: ";

std::string eglErrorName(EGLint code) {
    switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: break;
    }
    return unnamedCode("EGL error", static_cast<unsigned>(code));
}

template <typename Function>
Function resolve(const char* name) {
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// Every EGL display is shared by all who open it, and terminating it ends
// every context on it: the last OffscreenContext on a display terminates it.
std::mutex displayUsersMutex;
// Holds the number of live contexts for each display. Every access takes displayUsersMutex.
std::map<EGLDisplay, int> displayUsers;

bool useDisplay(EGLDisplay display, std::string& reason) {
    std::lock_guard<std::mutex> lock(displayUsersMutex);
    // operator[] inserts 0 for a display not seen before. That entry is erased again when
    // initialisation fails, so a later attempt initialises the display afresh.
    int& users = displayUsers[display];
    if (users == 0) {
        EGLint major = 0, minor = 0;
        if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
            reason = "EGL could not be initialised (" + eglErrorName(eglGetError()) + ")";
            displayUsers.erase(display);
            return false;
        }
    }
    // With two contexts on one display, the first initialises it and counts 1, and the second only
    // counts 2. The display is terminated when the second of them is released.
    ++users;
    return true;
}

void releaseDisplay(EGLDisplay display) {
    std::lock_guard<std::mutex> lock(displayUsersMutex);
    auto it = displayUsers.find(display);
    // A display that was never counted, because its initialisation failed, is not terminated here.
    if (it == displayUsers.end()) return;
    if (--it->second == 0) {
        eglTerminate(display);
        displayUsers.erase(it);
    }
}

}  // namespace

struct EglContext final : OffscreenContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // a 1 × 1 pbuffer where surfaceless contexts are not offered

    ~EglContext() override {
        // A context whose display was never set got nothing from EGL, so there is nothing to
        // release.
        if (display == EGL_NO_DISPLAY) return;
        if (context != EGL_NO_CONTEXT) {
            // Whatever was current on this thread before, it comes back after.
            const EGLContext previous = eglGetCurrentContext();
            const EGLDisplay previousDisplay = eglGetCurrentDisplay();
            const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
            const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
            // The framebuffer's objects can be deleted only while this context is current. If it
            // cannot be made current, they are left to go with the context.
            if (eglMakeCurrent(display, surface, surface, context) == EGL_TRUE) framebuffer.release();
            // The context is unbound before it is destroyed, so the destruction takes effect now
            // and does not wait until the context stops being current.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
            // The context destroyed here is never restored, even if it was the one current before.
            if (previous != EGL_NO_CONTEXT && previous != context)
                eglMakeCurrent(previousDisplay, previousDraw, previousRead, previous);
        }
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        // The display comes last, since it may be terminated only after its context and surface
        // are gone.
        releaseDisplay(display);
    }

    std::string lastError() const override { return eglErrorName(eglGetError()); }

    // For a surfaceless context `surface` is EGL_NO_SURFACE, which is what binding without a
    // surface needs.
    bool current() const override { return eglMakeCurrent(display, surface, surface, context) == EGL_TRUE; }

    // Sets up a context on an initialised display; false with `reason` set
    // when it cannot.
    bool makeContext(std::string& reason) {
        if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
            reason = "EGL offers no desktop OpenGL (" + eglErrorName(eglGetError()) + ")";
            return false;
        }
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        // Without the surfaceless extension, a 1 × 1 pbuffer is made below only so the context can
        // be current. Drawing goes into the framebuffer object either way.
        const bool surfaceless = hasExtension(extensions, "EGL_KHR_surfaceless_context");
        // An EGL_SURFACE_TYPE of 0 asks for no surface type. Without surfaceless support, the
        // config must also support pbuffers. Only the first matching config is taken.
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_SURFACE_TYPE,    surfaceless ? 0 : EGL_PBUFFER_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1) {
            reason = "EGL has no configuration for desktop OpenGL";
            return false;
        }
        // A compatibility profile: the preview draws with the fixed-function
        // pipeline, display lists and immediate mode.
        const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
        // If the driver refuses the profile attribute, a second try uses default attributes. load
        // later rejects that context if it is core-only.
        if (context == EGL_NO_CONTEXT) context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT) {
            reason = "no OpenGL context could be made (" + eglErrorName(eglGetError()) + ")";
            return false;
        }
        if (!surfaceless) {
            const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
            if (surface == EGL_NO_SURFACE) {
                reason = "no surface for the context (" + eglErrorName(eglGetError()) + ")";
                return false;
            }
        }
        // The context must be current before load, which reads the version and extension strings
        // and resolves entry points through it.
        if (!current()) {
            reason = "the context cannot be made current (" + eglErrorName(eglGetError()) + ")";
            return false;
        }
        return framebuffer.load(
            [](const char* name) { return reinterpret_cast<OffscreenFramebuffer::Function>(eglGetProcAddress(name)); },
            reason);
    }
};

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height, std::string& error) {
    // Sizes below 1 become 1, as in OffscreenFramebuffer::resize.
    width = std::max(width, 1);
    height = std::max(height, 1);
    std::vector<std::string> reasons;

    // A context on the display, or null with the reason noted.
    auto attempt = [&](const std::string& name, EGLDisplay display) -> std::unique_ptr<OffscreenContext> {
        std::string reason;
        if (display == EGL_NO_DISPLAY) {
            reasons.push_back(name + ": no display (" + eglErrorName(eglGetError()) + ")");
            return nullptr;
        }
        if (!useDisplay(display, reason)) {
            reasons.push_back(name + ": " + reason);
            return nullptr;
        }
        auto impl = std::make_unique<EglContext>();
        impl->display = display;
        impl->platform = name;
        // Because the framebuffer is made here, a display whose driver cannot reach the wanted
        // size is passed over for the next one.
        if (!impl->makeContext(reason) || !impl->framebuffer.setSize(width, height, reason)) {
            reasons.push_back(name + ": " + reason);
            return nullptr;  // the Impl's destructor releases what it got
        }
        return std::unique_ptr<OffscreenContext>(new OffscreenContext(std::move(impl)));
    };

    // Client extensions are queried with no display. When EGL returns null, no platform display is
    // tried and only the default display is attempted.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto getPlatformDisplay = hasExtension(clientExtensions, "EGL_EXT_platform_base")
                                        ? resolve<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT")
                                        : nullptr;
    if (clientExtensions == nullptr) reasons.push_back("EGL names no platforms (is an EGL driver installed?)");
    std::unique_ptr<OffscreenContext> made;
    // Mesa's surfaceless platform first: it needs neither a display server
    // nor access to a device.
    if (getPlatformDisplay != nullptr && hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        made = attempt("surfaceless", getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    // Then the devices EGL knows of, then its default display.
    if (!made && getPlatformDisplay != nullptr && hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
        const auto queryDevices = resolve<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
        // At most eight devices are listed and tried, in the order EGL gives them.
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices != nullptr && queryDevices(8, devices, &count) == EGL_TRUE) {
            // The loop stops at the first device that yields a context.
            for (EGLint i = 0; i < count && !made; ++i)
                made = attempt("device", getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
        }
    }
    // The default display is the last resort, tried whenever nothing before it succeeded,
    // including when the extensions were missing.
    if (!made) made = attempt("default", eglGetDisplay(EGL_DEFAULT_DISPLAY));

    if (made) {
        error.clear();
        return made;
    }
    error = kNoContext;
    // Reasons are joined with "; ", as in "no OpenGL context without a display: surfaceless: ...;
    // default: no display (EGL_BAD_DISPLAY)".
    for (std::size_t i = 0; i < reasons.size(); ++i) error += (i == 0 ? "" : "; ") + reasons[i];
    return nullptr;
}

}  // namespace varnisk
