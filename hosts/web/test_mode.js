// index.html?test: the page as the headless runner. Nothing advances by itself (no frames, no
// sound, no input); window.talvorinda.run(script) runs the runner's script commands from a fresh
// start of the book on its fixed 1/60 s clock and resolves to {dumps, shots} in order: the scene
// dumps as objects, the shots as PNG data URLs. A bad script rejects with the runner's message.

export function installTestMode(api, library) {
  // Optional {width, height}: the run's window size (default 1280x800, as the runner's).
  api.run = (script, { width = 1280, height = 800 } = {}) =>
    new Promise((resolve, reject) => {
      const answer = library.runScript(String(script), width, height);
      if (answer.error) {
        reject(new Error(answer.error));
        return;
      }
      resolve({
        dumps: answer.dumps,
        shots: answer.shots.map((png) => `data:image/png;base64,${png}`),
      });
    });
}
