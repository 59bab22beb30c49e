<script>
  (function () {
    let ticks = 0, frames = 0, beat = 0;
    setInterval(() => { ticks++; }, 100);
    (function frame() { frames++; requestAnimationFrame(frame); })();
    setInterval(() => {
      beat++;
      fetch("/beat?n=" + beat + "&ticks=" + ticks + "&frames=" + frames + "&sent=" + Date.now() +
            "&state=" + document.visibilityState + "&w=" + innerWidth + "&h=" + innerHeight +
            "&dpr=" + devicePixelRatio + "&fullscreen=" + (document.fullscreenElement ? 1 : 0),
            {cache: "no-store"});
    }, 1000);
  })();
</script>
