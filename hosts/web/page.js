// The page's side of the web host (runs before the program's own code, in the same scope):
// the canvas, the keyboard, the waits the program yields in, its output, its end, and the
// speaker's Web Audio graph. hosts/web/web_host.cpp calls in through Module.brakmorPage.

// The address's query becomes the program's arguments (only the browser tests use them).
Module.arguments = (function () {
    var args = [];
    new URLSearchParams(window.location.search).forEach(function (value, name) {
        args.push(name, value);
    });
    return args;
})();

Module.print = function (text) { Module.brakmorPage.write(text + '\n', false); };
Module.printErr = function (text) { Module.brakmorPage.write(text + '\n', true); };

Module.brakmorPage = (function () {
    var kWidth = 640;
    var canvas = document.getElementById('screen');
    var context = canvas.getContext('2d', { alpha: false });
    var output = document.getElementById('output');
    var statusLine = document.getElementById('status');

    var started = false;   // the program runs: its host takes keys and frames
    var ended = false;
    var earlyKeys = [];    // typed before the program was there to take them

    // --- Waits -------------------------------------------------------------------------------
    // One wait at a time: the program is suspended in it. A message to ourselves is the
    // browser's quickest turn; a timer set from it is not clamped as nested timers are.
    var waiter = null;
    var channel = new MessageChannel();
    var turns = [];
    channel.port1.onmessage = function () {
        var next = turns.shift();
        if (next) next();
    };
    function nextTurn(callback) {
        turns.push(callback);
        channel.port2.postMessage(0);
    }

    function wait(millis, forInput) {
        if (!started) {
            started = true;
            window.requestAnimationFrame(frame);
        }
        deliverEarlyKeys();
        return new Promise(function (resolve) {
            var self = { forInput: forInput, timer: 0, done: null };
            self.done = function () {
                if (waiter !== self) return;
                waiter = null;
                if (self.timer) window.clearTimeout(self.timer);
                resolve();
            };
            waiter = self;
            var whole = Math.floor(millis);
            nextTurn(function () {
                if (waiter !== self) return;
                if (whole > 0) self.timer = window.setTimeout(self.done, whole);
                else self.done();
            });
        });
    }

    // --- Screen ------------------------------------------------------------------------------
    function putRows(pointer, firstRow, rowCount) {
        var bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, rowCount * kWidth * 4);
        context.putImageData(new ImageData(bytes, kWidth, rowCount), 0, firstRow);
    }

    function frame() {
        if (ended) return;
        Module._brakmor_web_frame();
        window.requestAnimationFrame(frame);
    }

    function toggleFullscreen() {
        var box = canvas.parentElement;
        if (document.fullscreenElement) document.exitFullscreen();
        else if (box.requestFullscreen) box.requestFullscreen();
    }

    // --- Keys --------------------------------------------------------------------------------
    function modifierBits(event) {
        var altGraph = event.getModifierState && event.getModifierState('AltGraph');
        return (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0) |
            (event.metaKey ? 8 : 0) | (altGraph ? 16 : 0) | (event.repeat ? 32 : 0);
    }

    function giveKey(key, modifiers) {
        stringToUTF8(key, Module._brakmor_web_key_buffer(), 64);
        return Module._brakmor_web_key(modifiers) !== 0;
    }

    function deliverEarlyKeys() {
        while (earlyKeys.length > 0) {
            var early = earlyKeys.shift();
            giveKey(early.key, early.modifiers);
        }
    }

    function onKeyDown(event) {
        audio.start();  // a key is the gesture that lets a page make sound
        if (ended) return;
        if (!started) {
            earlyKeys.push({ key: event.key, modifiers: modifierBits(event) });
            if (event.key === 'Tab' || event.key === 'Backspace' || event.key === ' ') {
                event.preventDefault();
            }
            return;
        }
        if (giveKey(event.key, modifierBits(event))) event.preventDefault();
        if (waiter && waiter.forInput) waiter.done();
    }
    document.addEventListener('keydown', onKeyDown);

    // --- Output and the end ------------------------------------------------------------------
    function write(text, isError) {
        var span = document.createElement('span');
        if (isError) span.className = 'stderr';
        span.textContent = text;
        output.appendChild(span);
    }

    function end(status, state) {
        ended = true;
        audio.stop();
        document.body.dataset.exitStatus = String(status);
        if (state !== null) Module.brakmorState = state;
        statusLine.textContent = 'The program ended with exit status ' + status +
            '. Reload the page to play again.';
    }

    // --- Sound -------------------------------------------------------------------------------
    var audio = (function () {
        var state = { context: null, node: null, running: false };
        function start() {
            if (state.context !== null || ended) return;
            var AudioContextType = window.AudioContext || window.webkitAudioContext;
            if (!AudioContextType) return;
            state.context = new AudioContextType();
            state.context.resume();
            state.running = true;
        }
        function stop() {
            if (state.context !== null) state.context.suspend();
            state.running = false;
        }
        return { start: start, stop: stop, state: state };
    })();

    return {
        wait: wait,
        putRows: putRows,
        toggleFullscreen: toggleFullscreen,
        write: write,
        ended: end,
        audio: audio,
        // For tests and tools: the text screen as 25 lines, and what drawing has cost.
        screenText: function () {
            return Module.calledRun ? UTF8ToString(Module._brakmor_web_screen_text()) : '';
        },
        frameStats: function () {
            return Module.calledRun ? JSON.parse(UTF8ToString(Module._brakmor_web_frame_stats()))
                                    : null;
        },
    };
})();
