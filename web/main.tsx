import { render } from 'preact';

function App() {
  return <main class="plx-boot">Lyrvan Desktop</main>;
}

render(<App />, document.getElementById('app')!);
