// The on-screen controls of a touch screen: each button types the key it stands for through
// the page's key entry, as the keyboard would (the same PC codes reach the game). Every finger
// acts on its own, so one can steer while another fires. ◀ and ▶ steer while a finger is on
// them: lifting it, or sliding it off, stops the submarine, and sliding it from one onto the
// other turns. At a key wait a tap anywhere goes on; in a pause a tap anywhere resumes and
// types nothing, as a key does. The menu holds the options, and the game pauses behind it.
(function () {
    var page = Module.brakmorPage;
    var body = document.body;
    var kConfirmMillis = 3000;  // how long "Aufgeben" waits for its second tap

    function useTouchLayout() {
        if (!body.classList.contains('touch')) body.classList.add('touch');
    }
    if ((window.matchMedia && window.matchMedia('(pointer: coarse)').matches) ||
        navigator.maxTouchPoints > 0) {
        useTouchLayout();
    }
    window.addEventListener('touchstart', useTouchLayout, { capture: true, passive: true });

    var giveUp = document.querySelector('[data-action=give-up]');
    var giveUpLabel = giveUp.textContent;
    var giveUpTimer = 0;
    function disarmGiveUp() {
        window.clearTimeout(giveUpTimer);
        giveUpTimer = 0;
        giveUp.classList.remove('confirm');
        giveUp.textContent = giveUpLabel;
    }

    // --- Steering ----------------------------------------------------------------------------
    // The steering button under each steering finger (null when it slid off); the latest finger
    // to come down or to move onto a button decides. The game itself keeps moving until told to
    // stop, so the page types "w" when no finger steers any more.
    var steeringFingers = {};  // pointerId: 'a', 'd' or null
    var fingerOrder = [];      // pointerIds, the latest last
    var steered = null;        // the steering key typed last and not yet stopped
    var steerButtons = document.querySelectorAll('.ctl.steer');

    function wantedSteering() {
        for (var i = fingerOrder.length - 1; i >= 0; i--) {
            var key = steeringFingers[fingerOrder[i]];
            if (key) return key;
        }
        return null;
    }

    function showSteering() {
        steerButtons.forEach(function (button) {
            var held = fingerOrder.some(function (id) {
                return steeringFingers[id] === button.dataset.key;
            });
            button.classList.toggle('pressed', held);
        });
    }

    // Types what the fingers now want. Nothing is typed in a pause, where any key would resume
    // the game: what is wanted then goes in when it resumes.
    function steer() {
        showSteering();
        if (page.isPaused()) return;
        var wanted = wantedSteering();
        if (wanted === steered) return;
        page.typeKey(wanted || 'w', 0);
        steered = wanted;
    }

    function moveFinger(id, key) {
        if (!(id in steeringFingers)) fingerOrder.push(id);
        else if (steeringFingers[id] !== key && key) {
            // Onto another button: this finger is the latest again.
            fingerOrder.splice(fingerOrder.indexOf(id), 1);
            fingerOrder.push(id);
        }
        steeringFingers[id] = key;
        steer();
    }

    function liftFinger(id) {
        if (!(id in steeringFingers)) return;
        delete steeringFingers[id];
        fingerOrder.splice(fingerOrder.indexOf(id), 1);
        steer();
    }

    function forgetSteering() {
        steeringFingers = {};
        fingerOrder = [];
        steered = null;
        showSteering();
    }

    // A touch stays with the element it began on (the browser's implicit capture), so where the
    // finger is now is asked of the document.
    document.addEventListener('pointermove', function (event) {
        if (!(event.pointerId in steeringFingers)) return;
        var under = document.elementFromPoint(event.clientX, event.clientY);
        var button = under && under.closest('.ctl.steer');
        moveFinger(event.pointerId, button ? button.dataset.key : null);
    });
    document.addEventListener('pointerup', function (event) { liftFinger(event.pointerId); });
    document.addEventListener('pointercancel', function (event) { liftFinger(event.pointerId); });
    page.on('paused', function (isPaused) {
        // Told from inside the program's call: the key goes in once it has returned.
        if (!isPaused) window.setTimeout(steer, 0);
    });
    page.on('context', function (context) {
        if (context !== 'play') forgetSteering();  // a new screen, a new game: nothing moves
    });
    page.on('again', forgetSteering);

    // --- The buttons -------------------------------------------------------------------------
    function press(button, pointerId) {
        if (page.isPaused()) {
            page.pause(false);
            return;
        }
        var key = button.dataset.key;
        var action = button.dataset.action;
        if (action !== 'give-up') disarmGiveUp();
        if (button.classList.contains('steer') && pointerId !== undefined) {
            moveFinger(pointerId, key);
        } else if (key) {
            page.typeKey(key, 0);
        } else if (action === 'pause') {
            page.pause(true);
        } else if (action === 'give-up') {
            if (giveUpTimer) {
                disarmGiveUp();
                page.typeKey('Escape', 0);
            } else {
                giveUp.classList.add('confirm');
                giveUp.textContent = 'Wirklich?';
                giveUpTimer = window.setTimeout(disarmGiveUp, kConfirmMillis);
            }
        }
    }

    document.querySelectorAll('.ctl').forEach(function (button) {
        var steering = button.classList.contains('steer');
        button.addEventListener('pointerdown', function (event) {
            event.preventDefault();   // no focus, no emulated mouse, no text selection
            event.stopPropagation();  // not a tap on the page as well
            if (!steering) button.classList.add('pressed');
            press(button, event.pointerId);
        });
        if (!steering) {
            var release = function () { button.classList.remove('pressed'); };
            button.addEventListener('pointerup', release);
            button.addEventListener('pointercancel', release);
            button.addEventListener('pointerleave', release);
        }
        // Keyboard and mouse users reach the buttons too; a click that a pointerdown already
        // handled does nothing more. From the keyboard a steering button types its key once.
        button.addEventListener('click', function (event) {
            if (event.detail === 0) press(button);  // from the keyboard (Enter, Space)
        });
    });

    // A tap anywhere else: resume a pause, or answer a key wait (the mission text, the result).
    document.addEventListener('pointerdown', function (event) {
        if (event.pointerType !== 'touch' || page.isEnded()) return;
        if (event.target.closest('button, input, label, a, summary, #end, #options')) return;
        event.preventDefault();
        if (page.isPaused()) {
            page.pause(false);
            return;
        }
        var context = body.dataset.context;
        if (context === 'keys' || context === 'line') page.typeKey('Enter', 0);
    });

    page.on('context', disarmGiveUp);

    // --- The menu ----------------------------------------------------------------------------
    // The options of the desktop's page (sound, volume, a recording to open, the best games)
    // over the whole screen. A game in play pauses while it is open and goes on when it closes.
    var menuButton = document.getElementById('menu-open');
    var pausedByMenu = false;
    function showMenu(open) {
        body.classList.toggle('menu-open', open);
        menuButton.setAttribute('aria-expanded', open ? 'true' : 'false');
        if (open) {
            document.getElementById('best').open = true;
            pausedByMenu = page.isStarted() && !page.isEnded() && !page.isPaused() &&
                body.dataset.context === 'play';
            if (pausedByMenu) page.pause(true);
        } else if (pausedByMenu) {
            pausedByMenu = false;
            if (page.isPaused()) page.pause(false);
        }
    }
    menuButton.addEventListener('click', function () { showMenu(true); });
    document.getElementById('menu-close').addEventListener('click', function () {
        showMenu(false);
    });

    // While playing on a touch screen the page stays put: no scrolling, zooming, selecting or
    // long-press menu; only the end's and the menu's own boxes scroll.
    function keepStill(event) {
        if (body.classList.contains('touch') && !event.target.closest('#end, #options')) {
            event.preventDefault();
        }
    }
    document.addEventListener('touchmove', keepStill, { passive: false });
    document.addEventListener('contextmenu', keepStill);
    document.addEventListener('dblclick', keepStill);
    document.addEventListener('gesturestart', keepStill);

    document.getElementById('touch-fullscreen').addEventListener('click', page.toggleFullscreen);
})();
