-- Peer-baseline scene for LÖVE 11.4 (bench/run runs it beside Emaki).
--
-- Scene (laid out in 1920x1080 design units, drawn into the 1280x720 window
-- with a 2/3 scale, exactly as the Emaki scene of bench/scene is):
--   * bg.png (1920x1080) full screen
--   * char.png (600x900, alpha) bottom-centred, fading in over 0.11 s
--   * dialog panel: bottom third (y 720..1080), black at 70 % opacity
--   * speaker name + a 302-byte page typed out at 0.6 bytes/frame, word-wrapped
--     to 1800 units, DejaVuSans 40 (glyphs rasterised at 40*2/3 px so they map
--     1:1 to window pixels)
--
-- Command line (after the game directory):
--   --frames N      quit after N frames following the first scene frame
--                   (0 = quit right after the first scene frame is presented)
--   --empty         window-only floor: no images, no font, nothing drawn but the
--                   clear (same conf.lua, same loop, same markers)
--   --vsync MODE    "emulate" (default): after each present, sleep to the next
--                   tick of a 60 Hz grid, standing in for the vblank wait that
--                   Xvfb + Mesa llvmpipe do not provide; "driver": rely on
--                   conf.lua's vsync only (what a real GPU would do)
--
-- Stdout markers (CLOCK_MONOTONIC seconds, same clock as the harness):
--   RENDERER name|version|vendor|device
--   FIRST_FRAME <t>        right after love.graphics.present() of frame 1
--   CPU0 / CPU1 <ticks>    process user+sys ticks at the first / last scene frame
--   THREADS0 comm:ticks .. per-thread ticks at the first scene frame
--   FRAMES n=.. span=.. fps=.. max_gap_ms=.. late=..
--   THREADS comm:ticks ...  per-thread CPU ticks from /proc/self/task (at exit)

local ffi = require("ffi")
ffi.cdef [[
typedef long time_t;
struct timespec { time_t tv_sec; long tv_nsec; };
int clock_gettime(int clk, struct timespec *ts);
int clock_nanosleep(int clk, int flags, const struct timespec *req, struct timespec *rem);
typedef struct __dirstream DIR;
struct dirent { unsigned long d_ino; long d_off; unsigned short d_reclen; unsigned char d_type; char d_name[256]; };
DIR *opendir(const char *name);
struct dirent *readdir(DIR *dirp);
int closedir(DIR *dirp);
int getpid(void);
]]
local CLOCK_MONOTONIC, TIMER_ABSTIME = 1, 1
local tsbuf = ffi.new("struct timespec")
local function now()
    ffi.C.clock_gettime(CLOCK_MONOTONIC, tsbuf)
    return tonumber(tsbuf.tv_sec) + tonumber(tsbuf.tv_nsec) * 1e-9
end
local function sleep_until(t)
    local ts = ffi.new("struct timespec")
    local sec = math.floor(t)
    ts.tv_sec = sec
    ts.tv_nsec = math.floor((t - sec) * 1e9)
    ffi.C.clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, ts, nil)
end

local function thread_ticks()
    -- user+system ticks of every thread of this process, grouped by thread name
    local groups, order = {}, {}
    local dir = ffi.C.opendir("/proc/self/task")
    if dir == nil then return "" end
    while true do
        local ent = ffi.C.readdir(dir)
        if ent == nil then break end
        local tid = ffi.string(ent.d_name)
        if tid:match("^%d+$") then
            local f = io.open("/proc/self/task/" .. tid .. "/stat", "r")
            if f then
                local s = f:read("*a"); f:close()
                local comm = s:match("%((.*)%)")
                local rest = s:match("%) (.*)$")
                local fields = {}
                for w in rest:gmatch("%S+") do fields[#fields + 1] = w end
                -- rest starts at field 3 (state); utime = field 14, stime = 15
                local ticks = tonumber(fields[12]) + tonumber(fields[13])
                comm = comm:gsub("%s", "_")
                if tid == tostring(love._bench_pid) then comm = "MAIN:" .. comm end
                if not groups[comm] then groups[comm] = 0; order[#order + 1] = comm end
                groups[comm] = groups[comm] + ticks
            end
        end
    end
    ffi.C.closedir(dir)
    local out = {}
    for _, k in ipairs(order) do out[#out + 1] = k .. ":" .. groups[k] end
    return table.concat(out, " ")
end

local function proc_ticks()
    -- user+system ticks of the whole process (all threads) from /proc/self/stat
    local f = io.open("/proc/self/stat", "r")
    local s = f:read("*a"); f:close()
    local fields = {}
    for w in s:match("%) (.*)$"):gmatch("%S+") do fields[#fields + 1] = w end
    return tonumber(fields[12]) + tonumber(fields[13])
end

local DESIGN_W, DESIGN_H = 1920, 1080
local NAME = "Mira"
local TEXT = "The rain had stopped an hour ago, but the streets still shone under the lamps. " ..
    "I took the long way home, past the closed bakery and the old clock tower, counting my steps " ..
    "and trying not to think about the letter folded in my coat pocket. It was only three lines " ..
    "long, and yet it had changed everything."
local BYTES_PER_FRAME = 0.6
local FADE_SECONDS = 0.11
local FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local FONT_SIZE = 40
local TEXT_X, TEXT_Y, TEXT_W = 60, 800, 1800
local NAME_X, NAME_Y = 60, 735

local bg, char, font, scale
local lines = {}        -- { {start_byte, text}, ... } from the wrap of the whole page
local scene_frame = 0   -- frames drawn since the first scene frame (first = 0)
local t_first = nil
local EMPTY = false

function love.load()
    if EMPTY then
        local name, version, vendor, device = love.graphics.getRendererInfo()
        print(("RENDERER %s|%s|%s|%s"):format(name, version, vendor, device))
        return
    end
    local w, h = love.graphics.getDimensions()
    scale = math.min(w / DESIGN_W, h / DESIGN_H)

    bg = love.graphics.newImage("bg.png")
    char = love.graphics.newImage("char.png")

    local f = assert(io.open(FONT_PATH, "rb"))
    local data = love.filesystem.newFileData(f:read("*a"), "DejaVuSans.ttf")
    f:close()
    -- metrics in design units (40), glyphs rasterised at 40*scale px
    font = love.graphics.newFont(data, FONT_SIZE, "normal", scale)

    -- wrap the whole page once, so words never jump lines while typing
    local _, wrapped = font:getWrap(TEXT, TEXT_W)
    local pos = 1
    for _, line in ipairs(wrapped) do
        local s, e = TEXT:find(line, pos, true)
        lines[#lines + 1] = { s, line }
        pos = e + 1
    end

    local name, version, vendor, device = love.graphics.getRendererInfo()
    print(("RENDERER %s|%s|%s|%s"):format(name, version, vendor, device))
end

function love.draw()
    if EMPTY then return end
    local lg = love.graphics
    local t = now()
    if not t_first then t_first = t end
    local alpha = math.min(1, (t - t_first) / FADE_SECONDS)
    local shown = math.floor(scene_frame * BYTES_PER_FRAME)

    lg.push()
    lg.scale(scale)
    lg.setColor(1, 1, 1, 1)
    lg.draw(bg, 0, 0)
    lg.setColor(1, 1, 1, alpha)
    lg.draw(char, (DESIGN_W - 600) / 2, DESIGN_H - 900)

    lg.setColor(0, 0, 0, 0.7)
    lg.rectangle("fill", 0, DESIGN_H * 2 / 3, DESIGN_W, DESIGN_H / 3)

    lg.setFont(font)
    lg.setColor(1, 0.85, 0.4, 1)
    lg.print(NAME, NAME_X, NAME_Y)

    lg.setColor(1, 1, 1, 1)
    local lh = font:getHeight() * font:getLineHeight()
    for i, l in ipairs(lines) do
        local start, text = l[1], l[2]
        local n = shown - start + 1
        if n <= 0 then break end
        if n < #text then text = text:sub(1, n) end
        lg.print(text, TEXT_X, TEXT_Y + (i - 1) * lh)
    end
    lg.pop()
end

function love.run()
    local gargs = love.arg.parseGameArguments(arg)
    local max_frames, vsync_mode = 600, "emulate"
    for i = 1, #gargs do
        if gargs[i] == "--frames" then max_frames = tonumber(gargs[i + 1]) end
        if gargs[i] == "--vsync" then vsync_mode = gargs[i + 1] end
        if gargs[i] == "--empty" then EMPTY = true end
    end
    love._bench_pid = ffi.C.getpid()

    if love.load then love.load(gargs, arg) end
    if love.timer then love.timer.step() end

    local dt = 0
    local PERIOD = 1 / 60
    local grid0 = nil
    local stamps = {}

    return function()
        -- standard LÖVE 11.4 loop body
        if love.event then
            love.event.pump()
            for name, a, b, c, d, e, f in love.event.poll() do
                if name == "quit" then
                    if not love.quit or not love.quit() then return a or 0 end
                end
                love.handlers[name](a, b, c, d, e, f)
            end
        end
        if love.timer then dt = love.timer.step() end
        if love.update then love.update(dt) end
        if love.graphics and love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(love.graphics.getBackgroundColor())
            if love.draw then love.draw() end
            love.graphics.present()

            local t = now()
            stamps[#stamps + 1] = t
            if scene_frame == 0 then
                print(("FIRST_FRAME %.6f"):format(t))
                print("CPU0 " .. proc_ticks())
                print("THREADS0 " .. thread_ticks())
                io.stdout:flush()
            end
            if scene_frame >= max_frames then
                local n = #stamps
                local span = stamps[n] - stamps[1]
                local max_gap, late = 0, 0
                local hist = { 0, 0, 0, 0 }  -- gaps of ~1, ~2, ~3, >=4 periods
                local in8 = 0
                for i = 2, n do
                    local g = stamps[i] - stamps[i - 1]
                    if g > max_gap then max_gap = g end
                    if g > 1.5 * PERIOD then late = late + 1 end
                    local b = math.min(4, math.max(1, math.floor(g / PERIOD + 0.5)))
                    hist[b] = hist[b] + 1
                    if stamps[i] - stamps[1] <= 8.0 then in8 = in8 + 1 end
                end
                print(("FRAMES n=%d span=%.4f fps=%.2f max_gap_ms=%.2f late=%d first8s=%d gaps=%d/%d/%d/%d"):format(
                    n - 1, span, span > 0 and (n - 1) / span or 0, max_gap * 1000, late, in8,
                    hist[1], hist[2], hist[3], hist[4]))
                print("CPU1 " .. proc_ticks())
                print("THREADS " .. thread_ticks())
                io.stdout:flush()
                return 0
            end
            scene_frame = scene_frame + 1

            if vsync_mode == "emulate" then
                -- stand-in for the vblank wait: next tick of a 60 Hz grid
                if not grid0 then grid0 = t end
                local k = math.ceil((now() - grid0) / PERIOD)
                sleep_until(grid0 + k * PERIOD)
            end
        end
        if vsync_mode ~= "emulate" and love.timer then love.timer.sleep(0.001) end
    end
end
