// The page's side of the web host (runs before the program's own code, in the same scope):
// the canvas, the keyboard, the waits the program yields in, its output, its end, and the
// speaker's Web Audio graph. hosts/web/web_host.cpp calls in through Module.brakmorPage; the
// touch controls, the pads and the recordings (page_*.js, after this file) go through it too.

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
    var paused = false;
    var earlyKeys = [];    // typed before the program was there to take them
    var listeners = { ended: [], context: [], paused: [], again: [] };

    function on(name, listener) { listeners[name].push(listener); }
    function tell(name, value) {
        listeners[name].forEach(function (listener) { listener(value); });
    }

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

    var waitCount = 0;  // how often the program yielded, for the cost figures
    function wait(millis, forInput) {
        started = true;
        ++waitCount;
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

    function wake() {
        if (waiter && waiter.forInput) waiter.done();
    }

    // --- Screen ------------------------------------------------------------------------------
    // The host asks for a frame when its screen changed; nothing is drawn (and the browser's
    // frame loop stays idle) while nothing changes.
    var frameRequested = false;

    function putRows(pointer, firstRow, rowCount) {
        var bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, rowCount * kWidth * 4);
        context.putImageData(new ImageData(bytes, kWidth, rowCount), 0, firstRow);
    }

    function frame() {
        frameRequested = false;
        if (ended) return;
        Module._brakmor_web_frame();
    }

    function requestFrame() {
        if (frameRequested || ended) return;
        frameRequested = true;
        window.requestAnimationFrame(frame);
    }

    function toggleFullscreen() {
        // On a touch screen the controls go along; on a desktop the picture and the end.
        var box = document.body.classList.contains('touch') ? document.documentElement
                                                             : document.getElementById('stage');
        if (document.fullscreenElement) document.exitFullscreen();
        else if (box.requestFullscreen) box.requestFullscreen().catch(function () {});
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

    // A key by its KeyboardEvent.key name, from the keyboard or from the on-screen controls.
    // Returns whether the browser should be kept from acting on it.
    function typeKey(key, modifiers) {
        audio.start();  // a key or a tap is the gesture that lets a page make sound
        if (ended) return false;
        if (!started) {
            earlyKeys.push({ key: key, modifiers: modifiers || 0 });
            return key === 'Tab' || key === 'Backspace' || key === ' ';
        }
        var keep = giveKey(key, modifiers || 0);
        wake();
        return keep;
    }

    document.addEventListener('keydown', function (event) {
        if (event.target && event.target.tagName === 'INPUT' && event.target.type !== 'range' &&
            event.target.type !== 'checkbox') {
            return;  // the share link's field
        }
        if (typeKey(event.key, modifierBits(event))) event.preventDefault();
    });

    // --- Pause -------------------------------------------------------------------------------
    // Looking away (another window, another tab) pauses; a key or a click resumes, coming back
    // is not enough.
    function requestPause(wanted) {
        if (!started || ended) return;
        Module._brakmor_web_pause(wanted ? 1 : 0);
        if (waiter) waiter.done();
    }
    window.addEventListener('blur', function () { requestPause(true); });
    document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') requestPause(true);
    });
    document.addEventListener('mousedown', function () { requestPause(false); });

    function showPaused(isPaused) {
        paused = isPaused;
        document.title = isPaused ? 'Brakmor \u2013 Pause' : 'Brakmor';
        document.body.dataset.paused = isPaused ? '1' : '';
        audio.rest(isPaused);
        tell('paused', isPaused);
    }

    // What the program waits for, for the controls that fit it: 0 play, 1 a key, 2 a line to be
    // thrown away, 3 a number (nothing typed yet), 4 a number (something typed).
    var kContexts = ['play', 'keys', 'line', 'number', 'number'];
    function showContext(code) {
        document.body.dataset.context = kContexts[code] || '';
        tell('context', document.body.dataset.context);
    }

    // --- Output and the end ------------------------------------------------------------------
    function write(text, isError) {
        var span = document.createElement('span');
        if (isError) span.className = 'stderr';
        span.textContent = text;
        output.appendChild(span);
    }

    // The end in words: the result line of a game, the program's own report of an error stop,
    // or a break.
    function resultInWords(status, state) {
        var text = screenText();
        if (status === 0) {
            var score = state ? state.score : null;
            var shown = /Punkte : (-?\d+)/.exec(text);
            if (shown) score = Number(shown[1]);
            if (text.indexOf('Du hast gewonnen') >= 0) {
                return 'Gewonnen! ' + score + ' Punkte \u2013 die Landung ist gescheitert.';
            }
            if (text.indexOf('Du hast verloren') >= 0) {
                return 'Verloren \u2013 ' + score + ' Punkte.';
            }
            return 'Das Spiel ist zu Ende.';
        }
        if (status === 255) return 'Abgebrochen.';
        var report = output.textContent.trim();
        return report || 'Das Spiel ist zu Ende.';
    }

    function end(status, stateJson, advice) {
        ended = true;
        audio.stop();
        var state = stateJson ? JSON.parse(stateJson) : null;
        if (stateJson) Module.brakmorState = stateJson;
        document.body.dataset.context = 'ended';
        // Under an error's report, the program's German line of what helps.
        document.getElementById('result').textContent =
            resultInWords(status, state) + (advice ? '\n' + advice : '');
        document.getElementById('end').hidden = false;
        document.body.dataset.exitStatus = String(status);
        tell('ended', { status: status, state: state });
        document.getElementById('again').focus();
    }

    // A new game: the program, waiting after its end, runs again in this page. A page whose
    // program never ran (a link that held no recording) loads afresh.
    var againWanted = null;  // resolves the program's wait for a new game
    function waitForAgain() {
        return new Promise(function (resolve) { againWanted = resolve; });
    }
    function again() {
        if (!againWanted) {
            history.replaceState(null, '', location.pathname + location.search);
            location.reload();
            return;
        }
        ended = false;
        frameRequested = false;
        output.textContent = '';
        document.getElementById('end').hidden = true;
        document.getElementById('result').textContent = '';
        delete document.body.dataset.exitStatus;
        document.body.dataset.context = '';
        tell('again', null);
        audio.start();  // the click is a gesture too
        var resume = againWanted;
        againWanted = null;
        resume();
    }
    document.getElementById('again').addEventListener('click', again);
    document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

    function screenText() {
        return Module.calledRun ? UTF8ToString(Module._brakmor_web_screen_text()) : '';
    }

    // --- Sound -------------------------------------------------------------------------------
    // The program renders the speaker at 48 kHz as the desktop build does (hosts/web/web_sound.h)
    // and hands over its samples whenever it yields; an audio worklet queues and plays them,
    // through a gain that the page's sound switch and volume set (kept in localStorage).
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

    var kSoundSettings = 'brakmor.sound';
    function soundSettings() {
        var settings = { on: true, volume: 100 };
        try {
            var kept = JSON.parse(localStorage.getItem(kSoundSettings) || 'null');
            if (kept && typeof kept.on === 'boolean') settings.on = kept.on;
            if (kept && kept.volume >= 0 && kept.volume <= 100) settings.volume = kept.volume;
        } catch (error) {
            // A page without storage, or a damaged entry: the defaults.
        }
        return settings;
    }

    var audio = (function () {
        var kRate = 48000;
        var state = { context: null, node: null, gain: null, running: false, stats: null,
                      settings: soundSettings() };
        // As on the desktop: the volume scales the amplitude (50 % is half of it), and muting
        // silences the output while the tick and the music go on.
        function level() {
            return state.settings.on ? state.settings.volume / 100 : 0;
        }
        function applySettings() {
            if (state.gain) state.gain.gain.value = level();
        }
        function setSettings(on, volume) {
            state.settings = { on: on, volume: volume };
            try {
                localStorage.setItem(kSoundSettings, JSON.stringify(state.settings));
            } catch (error) {
                // Not kept, but in force for this visit.
            }
            applySettings();
        }
        function start() {
            if (ended) return;
            if (state.context !== null) {
                if (!state.running) {
                    // A new game after the last one's end.
                    state.running = true;
                    idle = false;
                    sounded = performance.now();
                    state.context.resume();
                } else if (state.context.state === 'suspended' && !idle) {
                    // A browser may have refused the first start or suspended it since.
                    state.context.resume();
                }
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
            sounded = performance.now();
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
                state.gain = state.context.createGain();
                applySettings();
                node.connect(state.gain);
                state.gain.connect(state.context.destination);
                state.node = node;
            });
        }
        // A second of silence suspends the audio context, which otherwise costs the browser its
        // audio thread's work for nothing; the next sound resumes it. The program renders no
        // samples in a pause, and the context is suspended for it too.
        var kQuietMillis = 1000;
        var sounded = 0;  // performance.now() of the last sample that was not silent
        var idle = false;
        function silent(samples) {
            for (var i = 0; i < samples.length; i++) {
                if (samples[i] !== 0) return false;
            }
            return true;
        }
        function rest(resting) {
            if (state.context === null || idle === resting || !state.running) return;
            idle = resting;
            if (resting) state.context.suspend();
            else state.context.resume();
        }
        function play(pointer, count) {
            if (state.node === null || !state.running) return;
            var samples = HEAPF32.slice(pointer >> 2, (pointer >> 2) + count);
            var now = performance.now();
            if (!silent(samples)) {
                sounded = now;
                rest(false);
            } else if (now - sounded > kQuietMillis) {
                rest(true);
                return;
            }
            state.node.port.postMessage(samples, [samples.buffer]);
        }
        function stop() {
            if (state.context !== null) state.context.suspend();
            state.running = false;
        }
        return { start: start, play: play, stop: stop, state: state, setSettings: setSettings,
                 rest: rest };
    })();

    (function soundControls() {
        var switchBox = document.getElementById('sound-on');
        var slider = document.getElementById('volume');
        switchBox.checked = audio.state.settings.on;
        slider.value = String(audio.state.settings.volume);
        function changed() { audio.setSettings(switchBox.checked, Number(slider.value)); }
        switchBox.addEventListener('change', changed);
        slider.addEventListener('input', changed);
    })();

    // After one visit the page's files come from its service worker, with or without the network
    // (hosts/web/sw.js.in).
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
        navigator.serviceWorker.register('sw.js').catch(function () {});
    }

    return {
        on: on,
        wait: wait,
        putRows: putRows,
        requestFrame: requestFrame,
        toggleFullscreen: toggleFullscreen,
        showPaused: showPaused,
        showContext: showContext,
        write: write,
        ended: end,
        again: again,
        waitForAgain: waitForAgain,
        typeKey: typeKey,
        // After a change the host takes in its callbacks: a wait ends to let the program see it.
        wake: function () { if (waiter) waiter.done(); },
        pause: requestPause,
        isPaused: function () { return paused; },
        isEnded: function () { return ended; },
        isStarted: function () { return started; },
        sound: audio.play,
        audio: audio,
        // For tests and tools: the text screen as 25 lines, and what drawing has cost.
        screenText: screenText,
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
        waitCount: function () { return waitCount; },
        keptSoundCount: function () { return Module._brakmor_web_kept_sound_count(); },
        frameStats: function () {
            return Module.calledRun ? JSON.parse(UTF8ToString(Module._brakmor_web_frame_stats()))
                                    : null;
        },
    };
})();
