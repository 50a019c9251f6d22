// Games kept and shared. Every game the page plays is recorded in the recordings' own format
// (the program writes it to /game.rec of its file system); at the end it can be downloaded as a
// .rec file or sent as a link that holds it, compressed, in the address's fragment
// (#rec=...). A link like that, or a .rec file opened or dropped onto the page, replays its
// game: the program reads it with its own reader, so a bad one gets the reader's message and
// nothing is played. The best games stay in localStorage, in the desktop's table format; only
// games the player played enter them, never a replay nor a test's scripted game.
(function () {
    var page = Module.brakmorPage;
    var kGameFile = '/game.rec';
    var kReplayFile = '/replay.rec';
    // sessionStorage: a file to replay after a reload, its name and its bytes (one character a
    // byte: a 4 MiB file fits the 5 Mi characters a browser keeps, where base64 would not).
    var kPendingName = 'brakmor.replay.name';
    var kPendingBytes = 'brakmor.replay.bytes';
    var kBestGames = 'brakmor.best-games';  // localStorage: the best games' table
    var kRecordingPrefix = 'brakmor.rec.';  // localStorage: a best game's recording, base64url
    var kLargestTable = 64 * 1024;  // bytes, as the desktop reads its table
    var kLargestFile = 4 << 20;  // what sessionStorage holds, far above any game

    // --- Bytes, base64url and compression ----------------------------------------------------
    function toBase64Url(bytes) {
        return btoa(toByteString(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    }

    // What the page itself has to tell (a file refused, a recording that cannot be watched):
    // beside the options on a desktop, in the menu on a touch screen.
    function tell(text) {
        var notice = document.getElementById('notice');
        notice.textContent = text;
        notice.hidden = false;
    }

    function toByteString(bytes) {
        var text = '';
        for (var i = 0; i < bytes.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        return text;
    }

    function fromByteString(text) {
        var bytes = new Uint8Array(text.length);
        for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
        return bytes;
    }

    function fromBase64Url(text) {
        return fromByteString(atob(text.replace(/-/g, '+').replace(/_/g, '/')));  // throws on a bad one
    }

    // Through the browser's own zlib streams: the format's checksum catches a damaged link.
    function transform(bytes, stream) {
        var result = new Response(new Blob([bytes]).stream().pipeThrough(stream));
        return result.arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
    }
    function compress(bytes) { return transform(bytes, new CompressionStream('deflate')); }

    // Unpacks at most `most` bytes: a link that holds more (a few characters can hold gigabytes)
    // is refused as soon as it passes them, as the desktop refuses a recording that large.
    function decompressAtMost(bytes, most) {
        var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'))
            .getReader();
        var parts = [];
        var total = 0;
        function next() {
            return reader.read().then(function (part) {
                if (part.done) {
                    var whole = new Uint8Array(total);
                    var at = 0;
                    parts.forEach(function (piece) {
                        whole.set(piece, at);
                        at += piece.length;
                    });
                    return whole;
                }
                total += part.value.length;
                if (total > most) {
                    reader.cancel().catch(function () {});
                    throw new RangeError('more than ' + most + ' bytes');
                }
                parts.push(part.value);
                return next();
            });
        }
        return next();
    }

    function shareLink(recordingBytes) {
        return compress(recordingBytes).then(function (packed) {
            return location.origin + location.pathname + '#rec=' + toBase64Url(packed);
        });
    }

    // --- What this visit plays ---------------------------------------------------------------
    // A link's recording, a file left by the last visit, or a new game.
    var replay = null;  // { name, bytes: a function giving a promise of the file's bytes }
    var linked = /^#rec=(.*)$/.exec(location.hash);
    if (linked) {
        replay = {
            name: 'Link',
            bytes: function () {
                return decompressAtMost(fromBase64Url(linked[1]),
                                        Module._brakmor_web_max_recording_bytes());
            },
        };
    } else {
        try {
            var pendingName = sessionStorage.getItem(kPendingName);
            var pendingBytes = sessionStorage.getItem(kPendingBytes);
            sessionStorage.removeItem(kPendingName);
            sessionStorage.removeItem(kPendingBytes);
            if (pendingName !== null && pendingBytes !== null) {
                replay = { name: pendingName,
                           bytes: function () { return Promise.resolve(fromByteString(pendingBytes)); } };
            }
        } catch (error) {
            replay = null;  // no storage: a new game
        }
    }

    // The program's test options, for the browser tests only: they set them before the page
    // loads (window.brakmorTestOptions, main.cpp names them). Never from the address, so no link
    // types keys, cuts a game short or names a file. A game whose keys a test typed is no
    // player's and stays out of the best games.
    var kTestOptions = ['seed', 'keys', 'ticks', 'sound'];
    var testOptions = window.brakmorTestOptions;
    var args = [];
    var scripted = false;
    if (testOptions && typeof testOptions === 'object') {
        kTestOptions.forEach(function (name) {
            if (typeof testOptions[name] !== 'string') return;
            args.push(name, testOptions[name]);
            if (name === 'keys' || name === 'ticks') scripted = true;
        });
    }
    // Then where the game is recorded, and what to replay.
    args.push('record', kGameFile);  // not while a replay plays, but in any game after it
    if (replay) args.push('replay', kReplayFile, 'replay-name', replay.name);
    Module.arguments = args;

    // The program starts once the recording to replay is in its file system. A link that does
    // not unpack, or unpacks to more than a recording may hold, is no recording at all: its
    // message shows and the program does not start.
    var replayBytes = null;
    Module.preRun = (Module.preRun || []).concat(function () {
        if (!replay) return;
        addRunDependency('brakmor-replay');
        Promise.resolve().then(replay.bytes).then(function (bytes) {
            replayBytes = bytes;
            FS.writeFile(kReplayFile, bytes);
            removeRunDependency('brakmor-replay');
        }, function () {
            // Too large, cut short, changed on the way (the zlib checksum), or not base64 at all.
            page.write(replay.name + ': zu groß oder beschädigt\n', true);
            page.ended(2, null);
        });
    });

    // --- After a game ------------------------------------------------------------------------
    var finished = null;  // { bytes, name } of the game just played or replayed

    function recordedBytes() {
        if (replayBytes) return replayBytes;
        try {
            return FS.readFile(kGameFile);
        } catch (error) {
            return null;  // ended at the prompt: no game was begun
        }
    }

    function two(n) { return (n < 10 ? '0' : '') + n; }

    // brakmor-YYYY-MM-DD-HHMMSS, the one form of the names the desktop gives its files.
    function timeStampName(now) {
        return 'brakmor-' + now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' +
            two(now.getDate()) + '-' + two(now.getHours()) + two(now.getMinutes()) +
            two(now.getSeconds());
    }

    function fileName() {
        return timeStampName(new Date()) + '.rec';
    }

    // "Nochmal spielen" after a replay plays a new game, and the address no longer holds the
    // recording.
    page.on('again', function () {
        if (replay) history.replaceState(null, '', location.pathname + location.search);
        replay = null;
        replayBytes = null;
        finished = null;
        document.getElementById('share-line').hidden = true;
    });

    page.on('ended', function (end) {
        var bytes = recordedBytes();
        var ok = bytes && bytes.length > 0 && end.status === 0;
        document.getElementById('save-recording').hidden = !ok;
        document.getElementById('share-link').hidden = !ok;
        if (!ok) return;
        finished = { bytes: bytes, name: replay ? replay.name : fileName() };
        if (replay || scripted || !end.state) return;
        var place = keepIfBest(bytes, end.state);
        var result = document.getElementById('result');
        if (place === 1) result.textContent += '\nNeue Bestleistung!';
        else if (place > 1) result.textContent += '\nPlatz ' + place + ' der besten Spiele.';
    });

    document.getElementById('save-recording').addEventListener('click', function () {
        if (!finished) return;
        var link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([finished.bytes], { type: 'text/plain' }));
        link.download = /\.rec$/.test(finished.name) ? finished.name : fileName();
        document.body.appendChild(link);
        link.click();
        link.remove();
        window.setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    });

    document.getElementById('share-link').addEventListener('click', function () {
        if (!finished) return;
        shareLink(finished.bytes).then(function (url) {
            var field = document.getElementById('share-url');
            field.value = url;
            document.getElementById('share-line').hidden = false;
            field.focus();
            field.select();
            // A phone's own way to send it, else the clipboard; the field shows it either way.
            if (navigator.share) {
                navigator.share({ title: 'Brakmor', text: 'Ein Spiel Brakmor', url: url })
                    .catch(function () {});
            } else if (navigator.clipboard) {
                navigator.clipboard.writeText(url).catch(function () {});
            }
        });
    });

    // --- Best games --------------------------------------------------------------------------
    // The table is the desktop's own text, read and written by the program with the desktop's
    // code; each game's recording is kept beside it under kRecordingPrefix and the name the
    // table gives it. An older page's list under 'brakmor.best' is left alone and unread.
    var shownProblems = {};

    function stored(key) {
        try {
            return localStorage.getItem(key);
        } catch (error) {
            return null;  // no storage: no best games
        }
    }

    // Writes `text` into the program's argument place `slot` and returns where it is.
    function textIn(slot, text) {
        var bytes = new TextEncoder().encode(text);
        var pointer = Module._brakmor_web_text_in(slot, bytes.length);
        HEAPU8.set(bytes, pointer);
        return pointer;
    }

    function lines(pointer) {
        return UTF8ToString(pointer).split('\n').filter(function (line) { return line; });
    }

    // Reads the stored table into the program. What is wrong with it goes to the console, once:
    // the damaged line is left out of the list and kept as a comment when the table is stored.
    function readBestGames() {
        // Past 64 Ki characters it is past the 64 KiB the program reads: enough of it to say so.
        var text = (stored(kBestGames) || '').slice(0, kLargestTable + 1);
        Module._brakmor_web_best_read(textIn(0, text), textIn(1, kBestGames));
        lines(Module._brakmor_web_best_problems()).forEach(function (problem) {
            if (shownProblems[problem]) return;
            shownProblems[problem] = true;
            page.write(problem + '\n', true);
        });
    }

    function bestGames() {
        readBestGames();
        return lines(Module._brakmor_web_best_rows()).map(function (row) {
            var fields = row.split('\t');
            return { score: Number(fields[0]), won: fields[1] === '1',
                     accelerator: Number(fields[2]), date: fields[3], recording: fields[4] };
        });
    }

    // A name of its own for the game's recording, as the desktop names its files.
    function recordingName(now) {
        var stem = timeStampName(now);
        for (var attempt = 1; ; attempt++) {
            var name = stem + (attempt === 1 ? '' : '-' + attempt) + '.rec';
            if (stored(kRecordingPrefix + name) === null) return name;
        }
    }

    // Keeps a finished game among the best ten, as the desktop keeps its table. Returns its
    // place, or 0 when it does not make the table or cannot be stored.
    function keepIfBest(bytes, state) {
        var now = new Date();
        var date = now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' + two(now.getDate()) +
            ' ' + two(now.getHours()) + ':' + two(now.getMinutes());
        var name = recordingName(now);
        readBestGames();
        var place = Module._brakmor_web_best_keep(state.score, state.accelerator,
                                                  textIn(0, date), textIn(1, name));
        if (place === 0) return 0;
        var dropped = lines(Module._brakmor_web_best_dropped());
        try {
            localStorage.setItem(kRecordingPrefix + name, toBase64Url(bytes));
        } catch (error) {
            return 0;  // full: not kept
        }
        try {
            localStorage.setItem(kBestGames, UTF8ToString(Module._brakmor_web_best_text()));
        } catch (error) {
            localStorage.removeItem(kRecordingPrefix + name);  // no table names it
            return 0;
        }
        dropped.forEach(function (gone) { localStorage.removeItem(kRecordingPrefix + gone); });
        sweepRecordings();
        showBestGames();
        return place;
    }

    // Recordings no line of the table names (a table stored by another tab over this one's, or
    // never stored) go, as the desktop sweeps its folder.
    function sweepRecordings() {
        var names = [];
        for (var i = 0; i < localStorage.length; i++) {
            var key = localStorage.key(i);
            if (key.indexOf(kRecordingPrefix) === 0) names.push(key.slice(kRecordingPrefix.length));
        }
        lines(Module._brakmor_web_best_unnamed(textIn(0, names.join('\n')))).forEach(
            function (name) { localStorage.removeItem(kRecordingPrefix + name); });
    }

    function showBestGames() {
        var list = document.getElementById('best-list');
        list.textContent = '';
        bestGames().forEach(function (game) {
            var item = document.createElement('li');
            var day = game.date.split(' ')[0].split('-');
            item.textContent = game.score + ' Punkte, ' + (game.won ? 'gewonnen' : 'verloren') +
                ', Beschleuniger ' + game.accelerator + ', ' +
                new Date(+day[0], day[1] - 1, +day[2]).toLocaleDateString('de-DE');
            var recording = stored(kRecordingPrefix + game.recording);
            if (recording !== null) {
                var watch = document.createElement('button');
                watch.type = 'button';
                watch.textContent = 'ansehen';
                watch.addEventListener('click', function () {
                    var bytes;
                    try {
                        bytes = fromBase64Url(recording);
                    } catch (error) {
                        tell('Die Aufnahme dieses Spiels ist beschädigt und lässt sich nicht' +
                             ' abspielen.');
                        return;
                    }
                    replayAfterReload('bestes-spiel.rec', bytes);
                });
                item.appendChild(watch);
            }
            list.appendChild(item);
        });
        document.getElementById('best').hidden = list.childElementCount === 0;
    }
    // The list opened over a desktop's page closes when the player goes on elsewhere.
    var bestBox = document.getElementById('best');
    document.addEventListener('pointerdown', function (event) {
        if (bestBox.open && !document.body.classList.contains('menu-open') &&
            !event.target.closest('#best')) {
            bestBox.open = false;
        }
    });
    document.addEventListener('keydown', function (event) {
        if (bestBox.open && !event.target.closest('#best')) bestBox.open = false;
    });

    // The program reads the table: once it is there.
    var runtimeReady = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function () {
        if (runtimeReady) runtimeReady();
        showBestGames();
    };

    // --- A file opened or dropped ------------------------------------------------------------
    function replayAfterReload(name, bytes) {
        try {
            sessionStorage.setItem(kPendingName, name);
            sessionStorage.setItem(kPendingBytes, toByteString(bytes));
        } catch (error) {
            // Storage switched off, or full of what other pages of this address keep.
            try {
                sessionStorage.removeItem(kPendingName);
            } catch (ignored) {
                // Switched off: nothing was kept.
            }
            tell(name + ': Der Browser kann die Datei nicht bis zum Abspielen behalten' +
                 ' (sein Speicher für diese Seite ist voll oder gesperrt).');
            return;
        }
        // Without the address's query or link: neither is part of the game replayed.
        history.replaceState(null, '', location.pathname);
        location.reload();
    }

    function replayFile(file) {
        // Only the name, never a path, goes into the reader's messages.
        var name = String(file.name || 'Aufnahme').replace(/[\/\\]/g, '_');
        if (file.size > kLargestFile) {
            tell(name + ': größer als 4 MiB, zu groß für eine Aufnahme.');
            return;
        }
        file.arrayBuffer().then(function (buffer) {
            replayAfterReload(name, new Uint8Array(buffer));
        }, function () {
            tell(name + ': Die Datei lässt sich nicht lesen.');
        });
    }

    document.getElementById('open-recording').addEventListener('change', function (event) {
        if (event.target.files.length > 0) replayFile(event.target.files[0]);
    });
    document.addEventListener('dragover', function (event) {
        event.preventDefault();
        document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', function () {
        document.body.classList.remove('dragging');
    });
    document.addEventListener('drop', function (event) {
        event.preventDefault();
        document.body.classList.remove('dragging');
        var files = event.dataTransfer && event.dataTransfer.files;
        if (files && files.length > 0) replayFile(files[0]);
    });

    page.games = { shareLink: shareLink, bestGames: bestGames, replaying: !!replay };
})();
