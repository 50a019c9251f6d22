// Gamepads through the browser's Gamepad API. The browser only reports a pad's state when
// asked, so while one is connected the page looks at it on every animation frame and hands
// each change (a button down or up, an axis moved) to the host, which types what the desktop's
// pad types. With several pads the first one that moves is used; unplugging it pauses the
// game, as on the desktop. No pad connected, nothing is polled.
(function () {
    var page = Module.brakmorPage;
    var kButtonDown = 0, kButtonUp = 1, kAxis = 2;
    var seen = {};      // pad index: { buttons: [pressed], axes: [position] } as last reported
    var active = null;  // the index of the pad in use
    var polling = false;

    function pads() {
        return navigator.getGamepads ? Array.prototype.slice.call(navigator.getGamepads()) : [];
    }

    function changes(pad) {
        var before = seen[pad.index] || { buttons: [], axes: [] };
        var now = {
            buttons: Array.prototype.map.call(pad.buttons, function (b) { return !!b.pressed; }),
            axes: Array.prototype.slice.call(pad.axes),
        };
        seen[pad.index] = now;
        var found = [];
        now.buttons.forEach(function (pressed, i) {
            if (pressed !== !!before.buttons[i]) found.push([pressed ? kButtonDown : kButtonUp, i, 0]);
        });
        now.axes.forEach(function (position, i) {
            if (position !== (before.axes[i] || 0)) found.push([kAxis, i, position]);
        });
        return found;
    }

    // A pad is taken into use by a button or by a stick pushed beyond half way.
    function moves(found) {
        return found.some(function (change) {
            return change[0] === kButtonDown || (change[0] === kAxis && Math.abs(change[2]) >= 0.5);
        });
    }

    function poll() {
        polling = false;
        var connected = pads().filter(function (pad) { return pad && pad.connected; });
        connected.forEach(function (pad) {
            var found = changes(pad);
            if (active === null && moves(found)) active = pad.index;
            if (pad.index !== active || !page.isStarted() || page.isEnded()) return;
            found.forEach(function (change) {
                Module._brakmor_web_pad(change[0], change[1], change[2]);
            });
            if (found.length > 0) page.wake();
        });
        if (connected.length > 0 && !page.isEnded()) startPolling();
    }

    function startPolling() {
        if (polling) return;
        polling = true;
        window.requestAnimationFrame(poll);
    }

    function lost(event) {
        var index = event.gamepad ? event.gamepad.index : null;
        delete seen[index];
        if (index !== null && index === active) {
            active = null;
            if (page.isStarted() && !page.isEnded()) {
                Module._brakmor_web_pad_lost();
                page.wake();
            }
        }
    }

    // Listening is what makes the browser poll its devices (about a percent of a core), so the
    // page stops once the game is over.
    function listen() {
        window.addEventListener('gamepadconnected', startPolling);
        window.addEventListener('gamepaddisconnected', lost);
    }
    listen();
    page.on('ended', function () {
        window.removeEventListener('gamepadconnected', startPolling);
        window.removeEventListener('gamepaddisconnected', lost);
    });
    page.on('again', function () {
        listen();
        // A pad that stays plugged in is not announced again.
        if (active !== null || Object.keys(seen).length > 0) startPolling();
    });
})();
