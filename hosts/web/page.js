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

    // --- Pause -------------------------------------------------------------------------------
    // Looking away (another window, another tab) pauses; a key or a click resumes, coming back
    // is not enough.
    function requestPause(paused) {
        if (!started || ended) return;
        Module._brakmor_web_pause(paused ? 1 : 0);
        if (waiter) waiter.done();
    }
    window.addEventListener('blur', function () { requestPause(true); });
    document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') requestPause(true);
    });
    document.addEventListener('mousedown', function () { requestPause(false); });

    function showPaused(paused) {
        document.title = paused ? 'Brakmor \u2013 paused' : 'Brakmor';
        document.body.dataset.paused = paused ? '1' : '';
    }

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
    // The program renders the speaker at 48 kHz as the desktop build does (hosts/web/web_sound.h)
    // and hands over its samples whenever it yields; an audio worklet queues and plays them.
    // Until a key has started the audio context, and without a worklet (a page that is not in a
    // secure context), the samples are dropped: the game is silent then, and otherwise the same.

    // The worklet's code, given to it as text. It starts to play once kStartSamples are queued,
    // and drops the oldest ones when more than kMostSamples are (the page's clock and the sound
    // card's drift apart slowly); after running dry it waits to fill up again.
    function speakerWorklet() {
        class BrakmorSpeaker extends AudioWorkletProcessor {
            constructor(options) {
                super();
                var settings = options.processorOptions;
                this.step = settings.step;  // stream samples per output frame
                this.startAt = settings.startSamples;
                this.most = settings.mostSamples;
                this.chunks = [];
                this.read = 0;  // in chunks[0]
                this.queued = 0;
                this.playing = false;
                this.stats = { received: 0, played: 0, peak: 0, underruns: 0, dropped: 0 };
                this.sinceReport = 0;
                var self = this;
                this.port.onmessage = function (event) {
                    self.chunks.push(event.data);
                    self.queued += event.data.length;
                    self.stats.received += event.data.length;
                };
            }
            skip(count) {
                this.stats.dropped += count;
                this.queued -= count;
                while (count > 0 && this.chunks.length > 0) {
                    var left = this.chunks[0].length - this.read;
                    if (left > count) {
                        this.read += count;
                        return;
                    }
                    count -= left;
                    this.chunks.shift();
                    this.read = 0;
                }
            }
            process(inputs, outputs) {
                var out = outputs[0][0];
                if (this.queued > this.most) this.skip(Math.floor(this.queued - this.startAt));
                if (!this.playing && this.queued >= this.startAt) this.playing = true;
                for (var i = 0; i < out.length; i++) {
                    if (!this.playing) {
                        out[i] = 0;
                        continue;
                    }
                    var value = this.chunks[0][Math.floor(this.read)];
                    out[i] = value;
                    if (Math.abs(value) > this.stats.peak) this.stats.peak = Math.abs(value);
                    this.read += this.step;
                    this.queued -= this.step;
                    while (this.chunks.length > 0 && this.read >= this.chunks[0].length) {
                        this.read -= this.chunks[0].length;
                        this.chunks.shift();
                    }
                    if (this.chunks.length === 0) {
                        this.playing = false;
                        this.queued = 0;
                        this.read = 0;
                        this.stats.underruns++;
                    }
                }
                this.stats.played += out.length;
                this.sinceReport += out.length;
                if (this.sinceReport >= sampleRate / 4) {
                    this.sinceReport = 0;
                    this.port.postMessage(this.stats);
                }
                return true;
            }
        }
        registerProcessor('brakmor-speaker', BrakmorSpeaker);
    }

    var audio = (function () {
        var kRate = 48000;
        var state = { context: null, node: null, running: false, stats: null };
        function start() {
            if (ended) return;
            if (state.context !== null) {
                // A browser may have refused the first start or suspended it since.
                if (state.context.state === 'suspended') state.context.resume();
                return;
            }
            var AudioContextType = window.AudioContext || window.webkitAudioContext;
            if (!AudioContextType) return;
            try {
                state.context = new AudioContextType({ sampleRate: kRate, latencyHint: 'interactive' });
            } catch (error) {
                state.context = new AudioContextType();  // played at its own rate, sample by sample
            }
            state.context.resume();
            state.running = true;
            if (!state.context.audioWorklet) return;
            var code = '(' + speakerWorklet.toString() + ')();';
            var url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
            state.context.audioWorklet.addModule(url).then(function () {
                if (ended) return;
                var node = new AudioWorkletNode(state.context, 'brakmor-speaker', {
                    numberOfInputs: 0,
                    numberOfOutputs: 1,
                    outputChannelCount: [1],
                    processorOptions: {
                        step: kRate / state.context.sampleRate,
                        startSamples: kRate / 20,   // 50 ms: the program yields every 20 ms
                        mostSamples: kRate * 3 / 20,
                    },
                });
                node.port.onmessage = function (event) { state.stats = event.data; };
                node.connect(state.context.destination);
                state.node = node;
            });
        }
        function play(pointer, count) {
            if (state.node === null || state.context.state !== 'running') return;
            var samples = HEAPF32.slice(pointer >> 2, (pointer >> 2) + count);
            state.node.port.postMessage(samples, [samples.buffer]);
        }
        function stop() {
            if (state.context !== null) state.context.suspend();
            state.running = false;
        }
        return { start: start, play: play, stop: stop, state: state };
    })();

    return {
        wait: wait,
        putRows: putRows,
        toggleFullscreen: toggleFullscreen,
        showPaused: showPaused,
        write: write,
        ended: end,
        sound: audio.play,
        audio: audio,
        // For tests and tools: the text screen as 25 lines, and what drawing has cost.
        screenText: function () {
            return Module.calledRun ? UTF8ToString(Module._brakmor_web_screen_text()) : '';
        },
        // The samples kept with sound=1, from `first` on, at most `count`, as base64 of floats.
        keptSound: function (first, count) {
            var total = Module._brakmor_web_kept_sound_count();
            var start = Module._brakmor_web_kept_sound() >> 2;
            first = Math.min(first, total);
            var bytes = HEAPU8.subarray((start + first) * 4,
                                        (start + Math.min(total, first + count)) * 4);
            var text = '';
            for (var i = 0; i < bytes.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }
            return btoa(text);
        },
        keptSoundCount: function () { return Module._brakmor_web_kept_sound_count(); },
        frameStats: function () {
            return Module.calledRun ? JSON.parse(UTF8ToString(Module._brakmor_web_frame_stats()))
                                    : null;
        },
    };
})();
