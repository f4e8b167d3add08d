// player.js - the page around the show (player_web.cpp drives it): the
// canvas fitted to the window, the controls over the show's bottom, the
// maker's keys, a link to any moment, the loading screen, one-line notes and
// the offer to play again. The show's time, pause and loop live in the
// program's transport; this only shows them and hands requests in.
Module.kestrelPlayer = (function() {
  function $(id) { return document.getElementById(id); }
  var stage = $('stage'), controls = $('controls'), seek = $('seek'), tip = $('tip');
  var played = seek.querySelector('.played'), range = seek.querySelector('.range');
  var thumb = seek.querySelector('.thumb'), marks = seek.querySelector('.marks');
  var kIdleMs = 2000, kNoteMs = 10000;

  var player = {
    showEnd: 1, blocks: [], running: false, used: false, musicOn: false, muted: false,
    ms: 0, paused: false, seeking: false, pendingSeek: -1, leavingFullscreen: false,
    overControls: false, idle: 0, noteTimer: 0, goAt: -1,
  };

  var kIcons = {
    play: '<path d="M8 5v14l11-7z"/>',
    pause: '<path d="M6 5h4v14H6zM14 5h4v14h-4z"/>',
    sound: '<path d="M3 9v6h4l5 4V5L7 9z"/><path d="M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11"' +
           ' fill="none" stroke="currentColor" stroke-width="2"/>',
    muted: '<path d="M3 9v6h4l5 4V5L7 9z"/><path d="M16 9.5l5 5M21 9.5l-5 5" fill="none"' +
           ' stroke="currentColor" stroke-width="2"/>',
    loop: '<path d="M4 12V9.5A2.5 2.5 0 0 1 6.5 7H16M20 12v2.5a2.5 2.5 0 0 1-2.5 2.5H8" fill="none"' +
          ' stroke="currentColor" stroke-width="2"/><path d="M15 3.5l4.5 3.5-4.5 3.5zM9 13.5L4.5 17 9 20.5z"/>',
    link: '<path d="M10.5 13.5a3.5 3.5 0 0 0 5 0l3-3a3.5 3.5 0 0 0-5-5l-1 1M13.5 10.5a3.5 3.5 0 0 0-5 0' +
          'l-3 3a3.5 3.5 0 0 0 5 5l1-1" fill="none" stroke="currentColor" stroke-width="2"/>',
    fullscreen: '<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5" fill="none" stroke="currentColor"' +
                ' stroke-width="2"/>',
    windowed: '<path d="M9 4v5H4M20 9h-5V4M15 20v-5h5M4 15h5v5" fill="none" stroke="currentColor"' +
              ' stroke-width="2"/>',
  };

  function Icon(button, name) {
    if (button.dataset.icon === name) return;
    button.dataset.icon = name;
    button.innerHTML = '<svg viewBox="0 0 24 24" aria-hidden="true">' + kIcons[name] + '</svg>';
  }

  function Minutes(ms) {
    var seconds = Math.floor(ms / 1000);
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
  }

  function ShowTimeText(ms) { return UTF8ToString(Module._KestrelShowTimeText(ms)); }

  function BlockAt(ms) {
    var found = player.blocks[0];
    player.blocks.forEach(function(block) { if (block.start <= ms) found = block; });
    return found;
  }

  // One line over the show for a while; lines said together stay together.
  function Note(text) {
    var note = $('note');
    if (note.hidden) note.textContent = '';
    var line = document.createElement('div');
    line.textContent = text;
    note.appendChild(line);
    note.hidden = false;
    clearTimeout(player.noteTimer);
    player.noteTimer = setTimeout(function() { note.hidden = true; }, kNoteMs);
  }

  // --- Layout: the show's pixels fitted to the window in whole device pixels,
  // its aspect kept, black bars around it; the controls over its bottom.
  function Fit() {
    FitDialog();
    if (!document.body.classList.contains('player')) return;
    var canvas = Module.canvas;
    var ratio = window.devicePixelRatio || 1;
    var width = stage.clientWidth * ratio, height = stage.clientHeight * ratio;
    var w = canvas.width || 4, h = canvas.height || 3;
    var scale = Math.min(width / w, height / h);
    var fitW = Math.min(Math.round(w * scale), Math.floor(width));
    var fitH = Math.min(Math.round(h * scale), Math.floor(height));
    var left = Math.floor((width - fitW) / 2), top = Math.floor((height - fitH) / 2);
    canvas.style.left = left / ratio + 'px';
    canvas.style.top = top / ratio + 'px';
    canvas.style.width = fitW / ratio + 'px';
    canvas.style.height = fitH / ratio + 'px';
    controls.style.left = left / ratio + 'px';
    controls.style.width = fitW / ratio + 'px';
    controls.style.bottom = (height - top - fitH) / ratio + 'px';
  }

  function FitDialog() {
    var form = $('kestrel-dialog');
    if (!form) return;
    var scale = Math.min(1, (window.innerWidth - 16) / form.offsetWidth,
                         (window.innerHeight - 16) / form.offsetHeight);
    form.style.setProperty('--dialog-scale', scale);
  }

  // The page's times for scripts/web-bench.sh: when the dialog was first drawn
  // (page time, ms) and, on <body data-go-to-frame>, Go! to the first show frame.
  function DialogAppeared() {
    FitDialog();
    if (!$('kestrel-dialog') || document.body.hasAttribute('data-dialog-at')) return;
    requestAnimationFrame(function() {
      document.body.setAttribute('data-dialog-at', performance.now().toFixed(0));
    });
  }

  window.addEventListener('resize', Fit);
  new MutationObserver(DialogAppeared).observe(document.body, {childList: true});

  // --- The controls: shown on any movement or key, gone after two seconds of
  // stillness while the show plays.
  function Wake() {
    if (!player.running) return;
    controls.classList.remove('away');
    stage.classList.remove('idle');
    clearTimeout(player.idle);
    player.idle = setTimeout(Rest, kIdleMs);
  }

  function Rest() {
    if (player.paused || player.seeking || player.overControls) {
      player.idle = setTimeout(Rest, kIdleMs);
      return;
    }
    controls.classList.add('away');
    stage.classList.add('idle');
    tip.hidden = true;
  }

  stage.addEventListener('pointermove', Wake);
  stage.addEventListener('pointerdown', Wake);
  controls.addEventListener('pointerenter', function() { player.overControls = true; });
  controls.addEventListener('pointerleave', function() { player.overControls = false; });
  // A click keeps no focus on a control, so Space stays the show's.
  controls.addEventListener('mousedown', function(event) { event.preventDefault(); });
  Module.canvas.addEventListener('click', CanvasClick);

  // A click on the show pauses or plays it; a touch only brings the controls.
  function CanvasClick(event) {
    if (player.running && event.pointerType !== 'touch') Key(' ');
  }

  // A key as the show's keys take it (player_web.cpp); true when it took it.
  function Key(key, code, shift, repeat) {
    var top = stackSave();
    function OnStack(text) {
      var size = lengthBytesUTF8(text) + 1;
      var at = stackAlloc(size);
      stringToUTF8(text, at, size);
      return at;
    }
    var taken = Module._KestrelPlayerKey(OnStack(key), OnStack(code || ''), !!shift, !!repeat);
    stackRestore(top);
    return !!taken;
  }

  document.addEventListener('keydown', function(event) {
    if (!player.running) return;
    Wake();
    if (event.key === 'Escape' || event.ctrlKey || event.altKey || event.metaKey) return;
    // A focused control takes Space and Enter itself.
    if ((event.key === ' ' || event.key === 'Enter') && event.target.tagName === 'BUTTON') return;
    if (Key(event.key, event.code, event.shiftKey, event.repeat)) event.preventDefault();
  });

  document.addEventListener('visibilitychange', function() {
    if (player.running) Module._KestrelPlayerHidden(document.visibilityState === 'hidden');
  });

  // --- The seek bar: a click or a drag jumps there (one jump per frame).
  // Within 6 px of a scene's mark it is the mark's own time, the one the tip
  // names: a pixel of the bar spans a tenth of a second or more, enough to
  // land in the scene before.
  function MarkNear(x, width) {
    return Array.prototype.find.call(marks.children, function(mark) {
      return Math.abs(mark.dataset.ms / player.showEnd * width - x) <= 6;
    });
  }

  function TimeAt(clientX) {
    var box = seek.getBoundingClientRect();
    var x = Math.min(box.width, Math.max(0, clientX - box.left));
    var mark = MarkNear(x, box.width);
    return mark ? Number(mark.dataset.ms) : Math.round(x / box.width * player.showEnd);
  }

  function SeekTo(ms) {
    if (player.pendingSeek < 0) requestAnimationFrame(function() {
      var ms = player.pendingSeek;
      player.pendingSeek = -1;
      Module._KestrelPlayerSeek(ms);
    });
    player.pendingSeek = ms;
  }

  function Tip(clientX) {
    var box = seek.getBoundingClientRect();
    var ms = TimeAt(clientX), x = clientX - box.left;
    var text = Minutes(ms) + ' · S' + BlockAt(ms).scene + ' ' + BlockAt(ms).name;
    var mark = MarkNear(x, box.width);
    if (mark) {
      x = mark.dataset.ms / player.showEnd * box.width;
      text = mark.dataset.name + ' · ' + ShowTimeText(ms);
    }
    tip.textContent = text;
    tip.style.left = Math.min(Math.max(x, 60), box.width - 60) + 'px';
    tip.hidden = false;
  }

  seek.addEventListener('pointerdown', function(event) {
    player.seeking = true;
    seek.setPointerCapture(event.pointerId);
    SeekTo(TimeAt(event.clientX));
  });
  seek.addEventListener('pointermove', function(event) {
    Tip(event.clientX);
    if (player.seeking) SeekTo(TimeAt(event.clientX));
  });
  function EndSeek() { player.seeking = false; }
  seek.addEventListener('pointerup', EndSeek);
  seek.addEventListener('pointercancel', EndSeek);
  seek.addEventListener('pointerleave', function() { if (!player.seeking) tip.hidden = true; });

  // --- The buttons. Those that are keys go through the keys.
  function Button(id, icon, click) {
    var button = $(id);
    if (icon) Icon(button, icon);
    button.addEventListener('click', function() { click(); Wake(); });
    return button;
  }
  Button('play', 'pause', function() { Key(' '); });
  Button('loop-start', null, function() { Key('['); });
  Button('loop', 'loop', function() { Key('l'); });
  Button('loop-end', null, function() { Key(']'); });
  Button('link', 'link', CopyLink);
  Button('mute', 'sound', ToggleMute);
  Button('fullscreen', 'fullscreen', function() {
    if (document.fullscreenElement) LeaveFullscreen();
    else EnterFullscreen();
  });

  // --- Sound: the mute button silences the track; with music off in the
  // dialog it brings the track in (it joins at the show's time).
  function ToggleMute() {
    var music = Module.kestrelMusic;
    if (!music || !music.gain) return;
    if (!music.wanted) {
      music.wanted = true;
      player.muted = false;
    } else {
      player.muted = !player.muted;
    }
    music.gain.gain.value = player.muted ? 0 : 1;
    ShowMute();
  }

  function ShowMute() {
    var music = Module.kestrelMusic, button = $('mute');
    var silent = !music || music.state === 'failed' || !music.wanted || player.muted;
    Icon(button, silent ? 'muted' : 'sound');
    button.disabled = !music || music.state === 'failed';
    button.title = button.disabled ? 'No sound: ' + (music ? music.problem : 'no Web Audio')
                                   : silent ? 'Sound on' : 'Mute';
  }

  function SoundProblem(problem) {
    Note('No sound: ' + problem + '. The show runs on its own clock.');
  }

  // At the start a track that failed; a moment later, sound the browser held back.
  function CheckSound(later) {
    var music = Module.kestrelMusic;
    if (!player.running || !player.musicOn) return;
    if (!music || music.state === 'failed') {
      if (!later) SoundProblem(music ? music.problem : 'this browser has no Web Audio');
    } else if (later && music.state === 'ready' && music.context.state !== 'running') {
      SoundProblem('the browser did not let the page start it');
    }
  }

  // --- Full screen is the stage's (the canvas with its controls). Leaving
  // it by the browser's own means (Escape) ends the show, as Escape does.
  function EnterFullscreen() {
    if (stage.requestFullscreen) stage.requestFullscreen().catch(function() {});
  }

  function LeaveFullscreen() {
    if (!document.fullscreenElement) return;
    player.leavingFullscreen = true;
    document.exitFullscreen().catch(function() {});
  }

  document.addEventListener('fullscreenchange', function() {
    Fit();
    Icon($('fullscreen'), document.fullscreenElement ? 'windowed' : 'fullscreen');
    if (document.fullscreenElement) return;
    if (!player.leavingFullscreen && player.running) Module._KestrelPlayerEnd();
    player.leavingFullscreen = false;
  });

  // --- A link to this moment, to the clipboard (or said, where there is none).
  function CopyLink() {
    var time = ShowTimeText(player.ms);
    var link = location.href.split('#')[0] + '#t=' + time;
    function Copied() { Note('Link to ' + time + ' copied: ' + link); }
    function Say() { Note('Link to ' + time + ': ' + link); }
    if (navigator.clipboard && navigator.clipboard.writeText)
      return navigator.clipboard.writeText(link).then(Copied, Say);
    var text = document.createElement('textarea');
    text.value = link;
    document.body.appendChild(text);
    text.select();
    var done = false;
    try { done = document.execCommand('copy'); } catch (error) {}
    text.remove();
    (done ? Copied : Say)();
  }

  // --- The loading screen, when Go! comes before the data.
  function Progress() {
    var loading = $('loading');
    if (loading.hidden) return;
    var data = Module.kestrelData, music = Module.kestrelMusic;
    var track = player.musicOn && music && music.state === 'loading';
    var done = data.loaded + (track ? music.loaded : 0);
    var total = data.total + (track ? Math.max(music.total, music.loaded) : 0);
    loading.querySelector('.bar div').style.width = (total ? 100 * done / total : 0) + '%';
    loading.querySelector('.detail').textContent =
        done < total ? (done / 1e6).toFixed(1) + ' of ' + (total / 1e6).toFixed(1) + ' MB'
                     : track ? 'Decoding the music…' : 'Preparing the pictures…';
    requestAnimationFrame(Progress);
  }

  // A show after the first draws on a fresh canvas: the last one's context is gone.
  function FreshCanvas() {
    var old = Module.canvas, canvas = old.cloneNode(false);
    var context = old.getContext('webgl2');
    var loss = context && context.getExtension('WEBGL_lose_context');
    if (loss) loss.loseContext();
    canvas.style.visibility = '';
    canvas.addEventListener('click', CanvasClick);
    old.replaceWith(canvas);
    Module.canvas = canvas;
  }

  return {
    setShowEnd: function(ms) {
      player.showEnd = ms;
      seek.setAttribute('aria-valuemax', ms);
    },

    // The timeline's blocks; the first start of each scene is marked on the bar.
    addBlock: function(start, end, scene, name) {
      var firstOfScene = !player.blocks.some(function(block) { return block.scene === scene; });
      player.blocks.push({start: start, end: end, scene: scene, name: name});
      if (!firstOfScene) return;
      var mark = document.createElement('div');
      mark.className = 'mark';
      mark.dataset.ms = start;
      mark.dataset.name = 'S' + scene + ' ' + name;
      mark.style.left = 100 * start / player.showEnd + '%';
      marks.appendChild(mark);
    },

    // Inside the Go! (or Play again) click.
    enter: function(width, height, fullscreen, musicOn, ready) {
      player.goAt = performance.now();
      if (player.used) FreshCanvas();
      player.used = true;
      player.musicOn = musicOn;
      document.body.classList.add('player');
      document.body.removeAttribute('data-ended');
      $('message').hidden = true;
      Module.canvas.width = width;
      Module.canvas.height = height;
      if (fullscreen) EnterFullscreen();
      Fit();
      if (ready) return;
      $('loading').hidden = false;
      Progress();
    },

    started: function(musicOn, note) {
      player.running = true;
      player.musicOn = musicOn;
      $('loading').hidden = true;
      controls.hidden = false;
      Fit();
      Wake();
      ShowMute();
      if (note) Note(note);
      CheckSound(false);
      setTimeout(function() { CheckSound(true); }, 1500);
    },

    // Each pass: the show's time and the transport's state.
    state: function(ms, paused, looping, loopStart, loopEnd, frameMs, scene) {
      var body = document.body;
      if (player.goAt >= 0) {
        body.setAttribute('data-go-to-frame', (performance.now() - player.goAt).toFixed(0));
        body.setAttribute('data-first-show-ms', ms);
        body.setAttribute('data-first-scene', scene);
      }
      player.goAt = -1;
      body.setAttribute('data-show-ms', ms);
      body.setAttribute('data-paused', paused ? '1' : '0');
      body.setAttribute('data-current-scene', scene);
      body.setAttribute('data-frame-ms', frameMs.toFixed(1));
      if (paused && !player.paused) Wake();
      player.ms = ms;
      player.paused = paused;
      var at = 100 * ms / player.showEnd + '%';
      played.style.width = at;
      thumb.style.left = at;
      seek.setAttribute('aria-valuenow', ms);
      $('time').textContent = Minutes(ms) + ' / ' + Minutes(player.showEnd);
      var play = $('play');
      Icon(play, paused ? 'play' : 'pause');
      play.title = paused ? 'Play (Space)' : 'Pause (Space)';
      var whole = loopStart === 0 && loopEnd === player.showEnd;
      range.hidden = whole && !looping;
      range.classList.toggle('on', looping);
      range.style.left = 100 * loopStart / player.showEnd + '%';
      range.style.width = 100 * (loopEnd - loopStart) / player.showEnd + '%';
      $('loop').setAttribute('aria-pressed', looping ? 'true' : 'false');
    },

    ended: function() {
      player.running = false;
      controls.hidden = true;
      tip.hidden = true;
      stage.classList.remove('idle');
      LeaveFullscreen();
      Module.canvas.style.visibility = 'hidden';
      document.body.setAttribute('data-ended', '1');
      var message = $('message');
      message.textContent = 'The show has ended.';
      var again = document.createElement('button');
      again.textContent = 'Play again';
      again.addEventListener('click', function() { Module._KestrelPlayAgain(); });
      message.appendChild(document.createElement('br'));
      message.appendChild(again);
      message.hidden = false;
      again.focus();
    },

    musicFailed: function(problem) {
      ShowMute();
      if (player.running && player.musicOn) SoundProblem(problem);
    },

    downloadFrame: function(ms) {
      var name = 'frame_' + ms + '.png';
      Module.canvas.toBlob(function(blob) {
        var link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
        Note(name);
      }, 'image/png');
    },
  };
})();
