// The on-screen controls of a touch screen: each button types the key it stands for through
// the page's key entry, as the keyboard would (the same PC codes reach the game). Every finger
// acts on its own, so one can steer while another fires. At a key wait a tap anywhere goes on;
// in a pause a tap anywhere resumes and types nothing, as a key does.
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

    function press(button) {
        if (page.isPaused()) {
            page.pause(false);
            return;
        }
        var key = button.dataset.key;
        var action = button.dataset.action;
        if (action !== 'give-up') disarmGiveUp();
        if (key) {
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
        button.addEventListener('pointerdown', function (event) {
            event.preventDefault();   // no focus, no emulated mouse, no text selection
            event.stopPropagation();  // not a tap on the page as well
            button.classList.add('pressed');
            press(button);
        });
        function release() { button.classList.remove('pressed'); }
        button.addEventListener('pointerup', release);
        button.addEventListener('pointercancel', release);
        button.addEventListener('pointerleave', release);
        // Keyboard and mouse users reach the buttons too; a click that a pointerdown already
        // handled does nothing more.
        button.addEventListener('click', function (event) {
            if (event.detail === 0) press(button);  // from the keyboard (Enter, Space)
        });
    });

    // A tap anywhere else: resume a pause, or answer a key wait (the mission text, the result).
    document.addEventListener('pointerdown', function (event) {
        if (event.pointerType !== 'touch' || page.isEnded()) return;
        if (event.target.closest('button, input, label, a, summary, #end')) return;
        event.preventDefault();
        if (page.isPaused()) {
            page.pause(false);
            return;
        }
        var context = body.dataset.context;
        if (context === 'keys' || context === 'line') page.typeKey('Enter', 0);
    });

    page.on('context', disarmGiveUp);

    // While playing on a touch screen the page stays put: no scrolling, zooming, selecting or
    // long-press menu.
    function keepStill(event) {
        if (body.classList.contains('touch') && !event.target.closest('#end')) {
            event.preventDefault();
        }
    }
    document.addEventListener('touchmove', keepStill, { passive: false });
    document.addEventListener('contextmenu', keepStill);
    document.addEventListener('dblclick', keepStill);
    document.addEventListener('gesturestart', keepStill);

    document.getElementById('touch-fullscreen').addEventListener('click', page.toggleFullscreen);
})();
