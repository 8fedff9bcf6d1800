// floor: the least a raylib program does to show the benchmark scene.
//
// Opens the same 1280 x 720 window as the Emaki scene, loads the same two
// images and the same font, opens the audio device and presents the same
// first frame: the background, the character starting to fade in, the dialog
// panel and the speaker's name. Then it draws N more frames in which the page
// types out at 0.6 bytes per frame into lines wrapped once up front. No
// engine, no script, no settings file: nothing can show this scene faster on
// raylib, so it is the yardstick for the engine's own cost.
//
// Usage: emaki_floor ASSET_DIR [--frames N]   (N defaults to 600)
//        emaki_floor --scenes DIR
//
// With --scenes it is the floor of the scene-change benchmark instead
// (bench/scenechange): the same window shows DIR/scene01.png ...
// scene10.png one after another every 2 s, each loaded with LoadTexture in
// the frame it first appears in, and prints the same LOAD and SCENES lines
// as the Emaki game does.
//
// Standard output, one line each, times on CLOCK_MONOTONIC in seconds:
//   STAGE <name> <t> at entry (start) and after each start-up step: window,
//                    images, font, audio
//   PRESENTED <t>   right after the first frame's EndDrawing returned
//   END frames=.. span=.. fps=.. max_gap_ms=.. late=..   after the last frame
#include <raylib.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define DESIGN_W 1920
#define DESIGN_H 1080
#define WINDOW_W 1280
#define WINDOW_H 720
#define MAX_LINES 32

static const char *FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
static const char *NAME = "Mira";
static const char *TEXT =
    "The rain had stopped an hour ago, but the streets still shone under the lamps. "
    "I took the long way home, past the closed bakery and the old clock tower, counting my steps "
    "and trying not to think about the letter folded in my coat pocket. It was only three lines "
    "long, and yet it had changed everything.";

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static void stage(const char *name)
{
    printf("STAGE %s %.6f\n", name, now());
    fflush(stdout);
}

// Width in pixels of text[start, end) in the font.
static float measureRange(Font font, const char *text, int start, int end, float size)
{
    char buffer[512];
    int n = end - start;
    if (n > (int)sizeof buffer - 1) n = (int)sizeof buffer - 1;
    memcpy(buffer, text + start, (size_t)n);
    buffer[n] = '\0';
    return MeasureTextEx(font, buffer, size, 1.0f).x;
}

// Greedy word wrap of the whole page, done once: lineStart[i] is the byte
// where line i begins; returns the number of lines.
static int wrapOnce(Font font, const char *text, float size, float width, int *lineStart)
{
    int len = (int)strlen(text), count = 0, pos = 0;
    while (pos < len && count < MAX_LINES) {
        lineStart[count++] = pos;
        int end = pos, fit = pos;
        while (end < len) {
            int wordEnd = end;
            while (wordEnd < len && text[wordEnd] != ' ') wordEnd++;
            if (fit > pos && measureRange(font, text, pos, wordEnd, size) > width) break;
            fit = wordEnd;
            while (fit < len && text[fit] == ' ') fit++;
            end = fit;
        }
        pos = fit > pos ? fit : pos + 1;
    }
    return count;
}

#define SCENE_COUNT 10
#define SCENE_INTERVAL 2.0

static double threadCpuMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
}

static int compareDoubles(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static int runScenes(const char *dir)
{
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(WINDOW_W, WINDOW_H, "Emaki scene-change floor (raylib)");
    SetTargetFPS(60);
    const float s = fminf((float)WINDOW_W / DESIGN_W, (float)WINDOW_H / DESIGN_H);
    Texture shown[2] = {{0}, {0}};
    float alpha[2] = {0.0f, 0.0f};
    int current = 1, count = 0, capacity = 4096, frames = 0, dropped = 0;
    double *gaps = malloc(sizeof(double) * (size_t)capacity);
    double loads[SCENE_COUNT], loadsCpu[SCENE_COUNT];
    double last = -1.0, nextAt = -1.0, maxGap = 0.0;
    for (;;) {
        double t = GetTime();
        if (last >= 0.0) {
            double gap = (t - last) * 1000.0;
            if (frames < capacity) gaps[frames] = gap;
            frames++;
            if (gap > maxGap) maxGap = gap;
            if (gap > 1.5 * 1000.0 / 60.0) dropped++;
        }
        last = t;
        if (nextAt < 0.0) nextAt = t + 1.0;
        if (t >= nextAt) {
            if (count == SCENE_COUNT) break;
            char path[4096];
            snprintf(path, sizeof path, "%s/scene%02d.png", dir, count + 1);
            current = 1 - current;
            double t0 = GetTime(), cpu0 = threadCpuMs();
            UnloadTexture(shown[current]);
            shown[current] = LoadTexture(path);
            SetTextureFilter(shown[current], TEXTURE_FILTER_BILINEAR);
            loadsCpu[count] = threadCpuMs() - cpu0;
            loads[count] = (GetTime() - t0) * 1000.0;
            printf("LOAD %d %.2f\n", count + 1, loads[count]);
            fflush(stdout);
            alpha[current] = 0.0f;
            count++;
            nextAt += SCENE_INTERVAL;
        }
        // The new scene fades in at the engine's 9 units a second, the old one out.
        float dt = GetFrameTime();
        alpha[current] = fminf(1.0f, alpha[current] + dt * 9.0f);
        alpha[1 - current] = fmaxf(0.0f, alpha[1 - current] - dt * 9.0f);
        BeginDrawing();
        ClearBackground(BLACK);
        for (int i = 0; i < 2; i++)
            if (shown[i].id != 0 && alpha[i] > 0.0f)
                DrawTextureEx(shown[i], (Vector2){0.0f, 0.0f}, 0.0f, s,
                              (Color){255, 255, 255, (unsigned char)(alpha[i] * 255.0f)});
        EndDrawing();
    }
    printf("SCENES loads=");
    for (int i = 0; i < SCENE_COUNT; i++) printf(i ? ",%.2f" : "%.2f", loads[i]);
    qsort(loadsCpu, SCENE_COUNT, sizeof loadsCpu[0], compareDoubles);
    printf(" load_cpu_median_ms=%.3f", (loadsCpu[SCENE_COUNT / 2 - 1] + loadsCpu[SCENE_COUNT / 2]) / 2.0);
    printf(" max_gap_ms=%.2f dropped=%d frames=%d gaps=", maxGap, dropped, frames);
    for (int i = 0; i < frames && i < capacity; i++) printf(i ? ",%.2f" : "%.2f", gaps[i]);
    printf("\n");
    fflush(stdout);
    free(gaps);
    UnloadTexture(shown[0]);
    UnloadTexture(shown[1]);
    CloseWindow();
    return 0;
}

int main(int argc, char **argv)
{
    stage("start");
    if (argc == 3 && strcmp(argv[1], "--scenes") == 0) return runScenes(argv[2]);
    if (argc < 2) {
        fprintf(stderr, "usage: %s ASSET_DIR [--frames N]\n", argv[0]);
        return 2;
    }
    const char *assets = argv[1];
    long frames = 600;
    for (int i = 2; i + 1 < argc; i++)
        if (strcmp(argv[i], "--frames") == 0) frames = strtol(argv[i + 1], NULL, 10);

    char bgPath[4096], charPath[4096];
    snprintf(bgPath, sizeof bgPath, "%s/bg.png", assets);
    snprintf(charPath, sizeof charPath, "%s/char.png", assets);

    SetTraceLogLevel(LOG_WARNING);
    InitWindow(WINDOW_W, WINDOW_H, "Emaki benchmark floor (raylib)");
    SetTargetFPS(60);
    stage("window");

    const float s = fminf((float)WINDOW_W / DESIGN_W, (float)WINDOW_H / DESIGN_H);
    Texture bg = LoadTexture(bgPath);
    Texture ch = LoadTexture(charPath);
    SetTextureFilter(bg, TEXTURE_FILTER_BILINEAR);
    SetTextureFilter(ch, TEXTURE_FILTER_BILINEAR);
    stage("images");
    const float fontSize = floorf(40.0f * s);
    Font font = LoadFontEx(FONT_PATH, (int)fontSize, NULL, 0);
    stage("font");
    InitAudioDevice();
    stage("audio");

    int lineStart[MAX_LINES + 1];
    const int lineCount = wrapOnce(font, TEXT, fontSize, 1800.0f * s, lineStart);
    const int textLen = (int)strlen(TEXT);
    lineStart[lineCount] = textLen;
    const float lineHeight = fontSize * 1.4f;
    const Vector2 namePos = {60.0f * s, 735.0f * s};
    const Vector2 textPos = {60.0f * s, 800.0f * s};
    const Color nameColor = {255, 217, 102, 255};

    float alpha = 0.0f;
    double first = 0.0, last = 0.0, maxGap = 0.0;
    long late = 0;
    char line[512];
    for (long frame = 0; frame <= frames; frame++) {
        alpha = fminf(1.0f, alpha + GetFrameTime() * 9.0f);
        int shown = (int)((double)frame * 0.6);
        if (shown > textLen) shown = textLen;

        BeginDrawing();
        ClearBackground(BLACK);
        DrawTextureEx(bg, (Vector2){0.0f, 0.0f}, 0.0f, s, WHITE);
        DrawTextureEx(ch, (Vector2){(DESIGN_W - 600) / 2 * s, (DESIGN_H - 900) * s}, 0.0f, s,
                      (Color){255, 255, 255, (unsigned char)(alpha * 255.0f)});
        DrawRectangle(0, WINDOW_H * 2 / 3, WINDOW_W, WINDOW_H / 3, (Color){0, 0, 0, 179});
        DrawTextEx(font, NAME, namePos, fontSize, 1.0f, nameColor);
        for (int i = 0; i < lineCount && lineStart[i] < shown; i++) {
            int end = lineStart[i + 1] < shown ? lineStart[i + 1] : shown;
            int n = end - lineStart[i];
            if (n > (int)sizeof line - 1) n = (int)sizeof line - 1;
            memcpy(line, TEXT + lineStart[i], (size_t)n);
            line[n] = '\0';
            DrawTextEx(font, line, (Vector2){textPos.x, textPos.y + (float)i * lineHeight}, fontSize, 1.0f, WHITE);
        }
        EndDrawing();

        double t = now();
        if (frame == 0) {
            first = t;
            printf("PRESENTED %.6f\n", t);
            fflush(stdout);
        } else {
            double gap = t - last;
            if (gap > maxGap) maxGap = gap;
            if (gap > 1.5 / 60.0) late++;
        }
        last = t;
    }
    double span = last - first;
    printf("END frames=%ld span=%.4f fps=%.2f max_gap_ms=%.2f late=%ld\n", frames, span,
           span > 0 ? (double)frames / span : 0.0, maxGap * 1000.0, late);
    fflush(stdout);

    UnloadFont(font);
    UnloadTexture(ch);
    UnloadTexture(bg);
    CloseAudioDevice();
    CloseWindow();
    return 0;
}
