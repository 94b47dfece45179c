// The sheet maker page.
import { keepSiteOffline } from "./site.js";

keepSiteOffline();
document.getElementById("status").textContent = "Choose a picture.";
