<script>
  (function () {
    let ticks = 0, frames = 0, beat = 0;
    setInterval(() => { ticks++; }, 100);
    (function frame() { frames++; requestAnimationFrame(frame); })();
    setInterval(() => {
      beat++;
      fetch("/beat?n=" + beat + "&ticks=" + ticks + "&frames=" + frames + "&sent=" + Date.now() +
            "&state=" + document.visibilityState, {cache: "no-store"});
    }, 1000);
  })();
</script>
